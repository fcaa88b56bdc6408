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

/* The equation case's own template: an equation tree whose coefficients
   are written in a format of their own, the blanks of that format's field
   compressed. */
define tree yol.test.eqf;
  type = equation;
  lhs = ' =';
  connector = '*';
  format = 10.4;
  compress_blanks;
end;
