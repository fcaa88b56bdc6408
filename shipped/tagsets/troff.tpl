/* The troff tagset shipped in QUVHELP.TMPLMST: a document for groff with
   the tbl preprocessor (groff -t).

   Titles and footnotes are centred lines, titles in bold; notes and by-lines
   are lines of their own. A table is a tbl table (.TS to .TE) in a box: its
   format line aligns text columns left and number columns right, its heading
   rows are bold and ruled off; the line is made long enough for a wide
   table while it is set. Cells are separated by "@"; an "@", "-", "'" and
   "`" in a value are written as the character escapes that print them as
   typed, a backslash as \e, and every value starts with the zero-width \&
   so that a leading "." or "'" is printed rather than read as a request. */
define tagset tagsets.troff;
  notes 'A troff document of the output with tbl tables.';
  output_type = 'troff';
  map = '\@-''`';
  mapsub = '/\e/\(at/\[u002D]/\(aq/\(ga/';
  indent = 0;

  define event doc;
    start:
      put '.\" troff document written by yol: format it with groff -t' nl;
  end;

  define event centred_line;
    put '.ce 1' nl / if exists(value);
    put '\fB' / if exists($bold);
    put '\&' value;
    put '\fR' / if exists($bold);
    put nl '.sp 1' nl / if exists(value);
  end;

  define event system_title;
    start:
      set $bold 'yes';
      trigger centred_line / if exists(value);
  end;

  define event system_footer;
    start:
      unset $bold;
      trigger centred_line / if exists(value);
  end;

  define event plain_line;
    put '\&' value nl '.br' nl / if exists(value);
  end;

  define event proc_title;
    start:
      trigger plain_line;
  end;

  define event note;
    start:
      trigger plain_line;
  end;

  /* A note of a severity: its line, led by the severity. */
  define event warning;
    start:
      put '\&WARNING: ' value nl '.br' nl / if exists(value);
  end;

  define event error;
    start:
      put '\&ERROR: ' value nl '.br' nl / if exists(value);
  end;

  define event fatal;
    start:
      put '\&FATAL: ' value nl '.br' nl / if exists(value);
  end;

  define event byline;
    start:
      trigger plain_line;
  end;

  define event table;
    start:
      put '.sp 1' nl '.ll 99i' nl '.TS' nl 'box tab(@);' nl;
    finish:
      put '.TE' nl '.ll' nl '.sp 1' nl;
  end;

  /* The format line: an l for a text column, an r for a number; the heading
     rows take the same format in bold. */
  define event colspecs;
    start:
      unset $format;
    finish:
      put $format ' .' nl;
  end;

  define event colspec_entry;
    set $format $format ' l' / if cmp(type, 'string');
    set $format $format ' r' / if ^ cmp(type, 'string');
  end;

  define event table_head;
    finish:
      put '_' nl;
  end;

  define event row;
    start:
      unset $cell_separator;
    finish:
      put nl;
  end;

  define event header;
    start:
      put $cell_separator;
      put '\fB\&' value '\fR';
      set $cell_separator '@';
  end;

  define event data;
    start:
      put $cell_separator;
      put '\&' value;
      set $cell_separator '@';
  end;

  /* A place a cell spans across stays empty; one it spans down takes
     tbl's mark of a vertical span. */
  define event colspanfill;
    put '@';
  end;

  define event rowspanfill;
    put $cell_separator;
    put '\^';
    set $cell_separator '@';
  end;
end;
