/* The comma-separated tagsets shipped in QUVHELP.TMPLMST.

   tagsets.csv writes every table as lines of comma-separated values: one
   line per table row, the heading rows first, a blank line between two
   tables. Every value is enclosed in double quotes and a double quote
   inside it is written twice, so a value holding a comma, a quote or a line
   end reads back whole. A cell that spans columns or rows is followed by
   empty values for the places it covers, so every line of a table has a
   value for each of its columns. Titles, notes and by-lines are left out;
   tagsets.csvall writes them too. */
define tagset tagsets.csv;
  notes 'Comma-separated values of the tables: one line per row.';
  output_type = 'csv';
  map = '"';
  mapsub = '/""/';
  indent = 0;

  define event table;
    start:
      put nl / if exists($tables_written);
      set $tables_written 'yes';
  end;

  define event row;
    start:
      unset $cell_separator;
    finish:
      put nl;
  end;

  define event header;
    start:
      trigger csv_value;
  end;

  define event data;
    start:
      trigger csv_value;
  end;

  /* One value: the separator before all but a row's first, then the value
     in quotes (an empty value as two quotes). */
  define event csv_value;
    put $cell_separator;
    putq value / if exists(value);
    put '""' / if ^ exists(value);
    set $cell_separator ',';
  end;

  /* The places a spanning cell covers hold empty values. */
  define event colspanfill;
    put ',""';
  end;

  define event rowspanfill;
    put $cell_separator;
    put '""';
    set $cell_separator ',';
  end;
end;

/* tagsets.csvall: the tables as tagsets.csv writes them, with the titles,
   footnotes, notes and by-lines as lines of one value each. */
define tagset tagsets.csvall;
  notes 'Comma-separated values of the tables, titles, notes and by-lines.';
  parent = tagsets.csv;

  define event system_title;
    start:
      trigger csv_line;
  end;

  define event system_footer;
    start:
      trigger csv_line;
  end;

  define event proc_title;
    start:
      trigger csv_line;
  end;

  define event note;
    start:
      trigger csv_line;
  end;

  /* A note of a severity: a line of one value, led by the severity. */
  define event warning;
    start:
      put '"WARNING: ' value '"' nl / if exists(value);
  end;

  define event error;
    start:
      put '"ERROR: ' value '"' nl / if exists(value);
  end;

  define event fatal;
    start:
      put '"FATAL: ' value '"' nl / if exists(value);
  end;

  define event byline;
    start:
      trigger csv_line;
  end;

  /* A line of one value: the text the event carries. */
  define event csv_line;
    putq value / if exists(value);
    putq text / if ^ exists(value);
    put nl;
  end;
end;
