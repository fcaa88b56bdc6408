/* The table templates shipped in QUVHELP.TMPLMST: template procedure
   statements, compiled into the store by make_shipped at build time. Each
   DEFINE names no store; the build writes them into the fresh store alone.

   A column whose definition says GENERIC takes every data column that names
   it as its template column; any other column takes the data column of its
   own name. Every column is headed by the label of the data column it
   shows, or by that column's name when it has no label (HEADER=_LABEL_),
   in the style's Header cells. */

/* The plain table of procedures and tests: every character and every numeric
   column of the data, in the data's order. */
define table common.basic_table;
  column character numeric;
  define column character;
    generic;
    header = _label_;
  end;
  define column numeric;
    generic;
    header = _label_;
  end;
end;

/* The table of stored documents: a data set's or a stored table's variables,
   each bound to the column of its kind. */
define table Base.Document.Table;
  column _charvar_ _numvar_;
  define column _charvar_;
    generic;
    header = _label_;
  end;
  define column _numvar_;
    generic;
    header = _label_;
  end;
end;

/* The listing of the by-group values stored with document entries. */
define table Base.Document.Bygroups;
  column _charvar_ _numvar_;
  define column _charvar_;
    generic;
    header = _label_;
  end;
  define column _numvar_;
    generic;
    header = _label_;
  end;
end;

/* The document procedure's listings of documents and of entry properties. */
define table Base.Document.Docs;
  column Obs Name Size Modified Label;
  define column Obs;
    header = _label_;
  end;
  define column Name;
    header = _label_;
  end;
  define column Size;
    header = _label_;
  end;
  define column Modified;
    header = _label_;
  end;
  define column Label;
    header = _label_;
  end;
end;

define table Base.Document.Props;
  column Obs Path Type Size Created Modified SymLink Label Template;
  define column Obs;
    header = _label_;
  end;
  define column Path;
    header = _label_;
  end;
  define column Type;
    header = _label_;
  end;
  define column Size;
    header = _label_;
  end;
  define column Created;
    header = _label_;
  end;
  define column Modified;
    header = _label_;
  end;
  define column SymLink;
    header = _label_;
  end;
  define column Label;
    header = _label_;
  end;
  define column Template;
    header = _label_;
  end;
end;

/* The template procedure's LIST: what a template store holds, with the
   columns STATS= asks for. */
define table Base.Template.Stats;
  column Obs Path Type SymLink Label Size Created;
  define column Obs;
    header = _label_;
  end;
  define column Path;
    header = _label_;
  end;
  define column Type;
    header = _label_;
  end;
  define column SymLink;
    header = _label_;
  end;
  define column Label;
    header = _label_;
  end;
  define column Size;
    header = _label_;
  end;
  define column Created;
    header = _label_;
  end;
end;

/* Facts of a factoid (and the stored scalars of a document entry): per group
   of facts, up to five side by side, the label and the value as text. The
   columns of facts carry no labels, so these tables show no heading row. */
define table Common.Factoid;
  column Label1 cValue1 Label2 cValue2 Label3 cValue3 Label4 cValue4 Label5 cValue5;
  define column Label1;
  end;
  define column cValue1;
  end;
  define column Label2;
  end;
  define column cValue2;
  end;
  define column Label3;
  end;
  define column cValue3;
  end;
  define column Label4;
  end;
  define column cValue4;
  end;
  define column Label5;
  end;
  define column cValue5;
  end;
end;

define table Base.Document.Dynamics;
  column Label1 cValue1;
  define column Label1;
  end;
  define column cValue1;
  end;
end;

/* Matrices: the row keys, then the columns of the first slice and of the
   slices stacked on it. */
define table Common.Matrix;
  column RowName RowLabel matrix;
  define column RowName;
    header = _label_;
  end;
  define column RowLabel;
    header = _label_;
  end;
  define column matrix;
    generic;
    header = _label_;
  end;
end;

define table Common.StackedMatrix;
  column RowName RowLabel matrix matrix2 matrix3;
  define column RowName;
    header = _label_;
  end;
  define column RowLabel;
    header = _label_;
  end;
  define column matrix;
    generic;
    header = _label_;
  end;
  define column matrix2;
    generic;
    header = _label_;
  end;
  define column matrix3;
    generic;
    header = _label_;
  end;
end;

/* Equations: a tree template, as an equation's output carries a data tree.
   Each equation is one line: its left-hand side followed by " =", then its
   intercept and terms, each coefficient joined to its variable by "*". */
define tree Common.Equation;
  type = equation;
  lhs = ' =';
  connector = '*';
end;
