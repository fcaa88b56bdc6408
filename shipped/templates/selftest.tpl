/* The tables of the self-test (PROC YOLTEST's cases), shipped in
   QUVHELP.TMPLMST beside the other tables. */

define table Base.Test.Matrix3H;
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

define table yol.test.matnum;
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

define table yol.test.matchar;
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

define table yol.test.table2;
  column _DBL_ _SHT_ _INT_ _LNG_;
  define column _DBL_;
    header = _label_;
  end;
  define column _SHT_;
    header = _label_;
  end;
  define column _INT_;
    header = _label_;
  end;
  define column _LNG_;
    header = _label_;
  end;
end;

define table yol.test.table3;
  column _DBL_;
  define column _DBL_;
    header = _label_;
  end;
end;

define table yol.test.table4;
  column _DBL_;
  define column _DBL_;
    header = _label_;
  end;
end;

/* The equation case's own template: the coefficients in a format of their
   own. */
define table yol.test.eqf;
  column LeftHandSide Coefficient Term;
  define column LeftHandSide;
    header = _label_;
  end;
  define column Coefficient;
    header = _label_;
    format = 10.4;
  end;
  define column Term;
    header = _label_;
  end;
end;
