/* The LaTeX tagset shipped in QUVHELP.TMPLMST: a complete article that
   pdflatex typesets with the packages of a base LaTeX installation alone
   (fontenc, graphicx and longtable).

   Titles and footnotes are centred lines, titles in bold; notes and
   procedure titles are paragraphs of their own. A table is a longtable:
   its columns are left-aligned for texts and right-aligned for numbers (from
   the column descriptions), its heading rows are bold and repeated on
   every page, and rules close the heading and the table. A cell spanning
   columns is a \multicolumn; the places a cell spans down stay empty. The
   characters LaTeX reserves are written as the commands that print them.
   A graph is its picture (PNG first), centred. */
define tagset tagsets.latex;
  notes 'A LaTeX article of the output: titles, notes and tables as longtables.';
  output_type = 'latex';
  map = '\#$%&~_^{}<>';
  mapsub = '/\textbackslash{}/\#/\$/\%/\&/\textasciitilde{}/\_/\textasciicircum{}/\{/\}/\textless{}/\textgreater{}/';
  indent = 0;
  image_formats = 'png,jpeg';

  define event doc;
    start:
      put '\documentclass{article}' nl;
      put '\usepackage[T1]{fontenc}' nl;
      put '\usepackage[utf8]{inputenc}' nl;
      put '\usepackage{graphicx}' nl;
      put '\usepackage{longtable}' nl;
      put '\begin{document}' nl;
    finish:
      put '\end{document}' nl;
  end;

  /* A graph's picture, centred in a paragraph of its own. */
  define event image;
    put nl '\begin{center}\includegraphics{' url '}\end{center}' nl nl;
  end;

  /* A centred line: bold for a title. */
  define event system_title;
    start:
      put '\begin{center}\textbf{' value '}\end{center}' nl / if exists(value);
  end;

  define event system_footer;
    start:
      put '\begin{center}' value '\end{center}' nl / if exists(value);
  end;

  /* A paragraph of its own. */
  define event paragraph_line;
    put nl value nl nl / if exists(value);
  end;

  define event proc_title;
    start:
      trigger paragraph_line;
  end;

  define event note;
    start:
      trigger paragraph_line;
  end;

  /* A note of a severity: a paragraph led by the severity in bold, as the
     other destinations show it in the note's banner. */
  define event warning;
    start:
      set $severity 'WARNING';
      trigger severity_para;
  end;

  define event error;
    start:
      set $severity 'ERROR';
      trigger severity_para;
  end;

  define event fatal;
    start:
      set $severity 'FATAL';
      trigger severity_para;
  end;

  define event severity_para;
    put nl '\textbf{' $severity ':} ' value nl nl / if exists(value);
  end;

  define event byline;
    start:
      trigger paragraph_line;
  end;

  define event table;
    start:
      put nl '\begin{longtable}';
      unset $column_specs_written;
    finish:
      put '\hline' nl '\end{longtable}' nl;
  end;

  /* The column description: an l for a text column, an r for a number. */
  define event colspecs;
    start:
      put '{';
    finish:
      put '}' nl '\hline' nl;
      set $column_specs_written 'yes';
  end;

  define event colspec_entry;
    put 'l' / if cmp(type, 'string');
    put 'r' / if ^ cmp(type, 'string');
  end;

  define event table_head;
    finish:
      put '\hline' nl '\endhead' nl;
  end;

  define event row;
    start:
      unset $cell_separator;
    finish:
      put ' \\' nl;
  end;

  define event header;
    start:
      set $cell_style 'bold';
      trigger latex_cell;
  end;

  define event data;
    start:
      unset $cell_style;
      trigger latex_cell;
  end;

  /* One cell: the separator before all but a row's first, then its value,
     bold in the heading, in a \multicolumn when it spans columns. */
  define event latex_cell;
    put $cell_separator;
    set $cell_separator ' & ';
    put '\multicolumn{' colspan '}{c}{' / if exists(colspan);
    do / if exists(value);
      put '\textbf{' / if exists($cell_style);
      put value;
      put '}' / if exists($cell_style);
    done;
    put '}' / if exists(colspan);
  end;

  /* The place a cell spans down is an empty cell. */
  define event rowspanfill;
    put $cell_separator;
    set $cell_separator ' & ';
  end;
end;
