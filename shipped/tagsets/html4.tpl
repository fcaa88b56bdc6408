/* The HTML 4.01 tagsets shipped in QUVHELP.TMPLMST.

   tagsets.html4 writes one HTML 4.01 page: a style sheet in its head, the
   titles and footnotes as centred paragraphs, notes as paragraphs, and each
   table with its heading rows in thead (cells as TH) and the others in tbody
   (cells as TD), texts to the left and numbers to the right, spans as
   COLSPAN and ROWSPAN. Procedures and outputs are DIVs of their own. The
   characters HTML reserves are written as entities.

   Its children are the variants the aliases name: tagsets.phtml (plain, no
   style sheet), tagsets.htmlcss (every look from the style sheet),
   tagsets.chtml and tagsets.imode (compact, for small screens) and
   tagsets.msoffice2k (for office programs that open HTML). */
define tagset tagsets.html4;
  notes 'An HTML 4.01 page of the output with an embedded style sheet.';
  output_type = 'html';
  map = '<>&"';
  mapsub = '/&lt;/&gt;/&amp;/&quot;/';
  indent = 1;

  define event doc;
    start:
      put '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd">' nl;
      put '<html>' nl;
      put '<head>' nl;
      put '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">' nl;
      put '<title>Yol output</title>' nl;
      trigger style_sheet;
      put '</head>' nl;
      put '<body>' nl;
    finish:
      put '</body>' nl;
      put '</html>' nl;
  end;

  define event style_sheet;
    put '<style type="text/css">' nl;
    put 'body { font-family: Arial, Helvetica, sans-serif; }' nl;
    put 'p.title { text-align: center; font-weight: bold; font-size: larger; }' nl;
    put 'p.footnote { text-align: center; }' nl;
    put 'table.table { border-collapse: collapse; margin: 1em 0; }' nl;
    put 'table.table th, table.table td { border: 1px solid #b0b7bb; padding: 0.2em 0.5em; }' nl;
    put 'table.table th { background: #e8e8e8; }' nl;
    put '.l { text-align: left; }' nl;
    put '.r { text-align: right; }' nl;
    put '</style>' nl;
  end;

  /* A paragraph of the class the caller set, for a non-empty value. */
  define event class_para;
    put '<p class="' $class '">' value '</p>' nl / if exists(value);
  end;

  define event system_title;
    start:
      set $class 'title';
      trigger class_para;
  end;

  define event system_footer;
    start:
      set $class 'footnote';
      trigger class_para;
  end;

  define event proc_title;
    start:
      set $class 'proctitle';
      trigger class_para;
  end;

  define event note;
    start:
      set $class 'note';
      trigger class_para;
  end;

  define event byline;
    start:
      set $class 'byline';
      trigger class_para;
  end;

  define event proc;
    start:
      put '<div class="proc">' nl;
    finish:
      put '</div>' nl;
  end;

  define event output;
    start:
      put '<div class="output">' nl;
    finish:
      put '</div>' nl;
  end;

  define event table;
    start:
      put '<table class="table">' nl;
    finish:
      put '</table>' nl;
  end;

  define event table_head;
    start:
      put '<thead>' nl;
    finish:
      put '</thead>' nl;
  end;

  define event table_body;
    start:
      put '<tbody>' nl;
    finish:
      put '</tbody>' nl;
  end;

  define event table_foot;
    start:
      put '<tfoot>' nl;
    finish:
      put '</tfoot>' nl;
  end;

  define event row;
    start:
      put '<tr>' nl;
    finish:
      put '</tr>' nl;
  end;

  define event header;
    start:
      set $cell_tag 'th';
      trigger html_cell;
  end;

  define event data;
    start:
      set $cell_tag 'td';
      trigger html_cell;
  end;

  /* One cell: its alignment class, its spans and its value; an empty cell
     holds a no-break space so that its borders are drawn. */
  define event html_cell;
    put '<' $cell_tag;
    put ' class="l"' / if cmp(type, 'string');
    put ' class="r"' / if ^ cmp(type, 'string');
    put ' colspan="' colspan '"' / if exists(colspan);
    put ' rowspan="' rowspan '"' / if exists(rowspan);
    put '>';
    put value;
    put '&nbsp;' / if ^ exists(value);
    put '</' $cell_tag '>' nl;
  end;
end;

/* Plain HTML: the page without a style sheet, its tables drawn with the
   table's own border. */
define tagset tagsets.phtml;
  notes 'Plain HTML 4.01: no style sheet.';
  parent = tagsets.html4;

  define event style_sheet;
  end;

  define event table;
    start:
      put '<table border="1" cellspacing="0" cellpadding="3">' nl;
    finish:
      put '</table>' nl;
  end;
end;

/* HTML whose every look comes from the style sheet: the same page. */
define tagset tagsets.htmlcss;
  notes 'HTML 4.01 whose look comes from its style sheet alone.';
  parent = tagsets.html4;
end;

/* Compact HTML for small screens: no style sheet, tables with a border. */
define tagset tagsets.chtml;
  notes 'Compact HTML for small screens.';
  parent = tagsets.phtml;
end;

define tagset tagsets.imode;
  notes 'Compact HTML for small phone screens.';
  parent = tagsets.phtml;
end;

/* HTML for office programs that open HTML: the html4 page. */
define tagset tagsets.msoffice2k;
  notes 'HTML 4.01 for office programs that open HTML pages.';
  parent = tagsets.html4;
end;
