/* The DocBook tagset shipped in QUVHELP.TMPLMST: a DocBook 4.5 article
   that validates against the DocBook XML DTD.

   Titles, footnotes, notes and by-lines are paragraphs (their role says
   which); a table is an informaltable of one tgroup with a colspec for each
   column (left-aligned texts, right-aligned numbers), its heading rows in
   thead and the others in tbody. A cell spanning columns names its first
   and last column; one spanning rows says how many more it takes. */
define tagset tagsets.docbook;
  notes 'A DocBook 4.5 article of the output: paragraphs and informaltables.';
  output_type = 'xml';
  map = '<>&"';
  mapsub = '/&lt;/&gt;/&amp;/&quot;/';
  indent = 1;
  image_formats = 'png,jpeg';

  define event doc;
    start:
      put '<?xml version="1.0" encoding="utf-8"?>' nl;
      put '<!DOCTYPE article PUBLIC "-//OASIS//DTD DocBook XML V4.5//EN"' nl;
      put '  "http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd">' nl;
      put '<article>' nl;
      ndent;
      /* An article holds at least one block. */
      put '<para role="start"/>' nl;
    finish:
      xdent;
      put '</article>' nl;
  end;

  /* A graph's picture (PNG first) with its alternative text. */
  define event image;
    put '<mediaobject><imageobject><imagedata fileref="' url '"/></imageobject>';
    put '<textobject><phrase>' alt '</phrase></textobject></mediaobject>' nl;
  end;

  /* A paragraph of the role the caller set, for a non-empty value. */
  define event role_para;
    put '<para role="' $role '">' value '</para>' nl / if exists(value);
  end;

  define event system_title;
    start:
      set $role 'title';
      trigger role_para;
  end;

  define event system_footer;
    start:
      set $role 'footnote';
      trigger role_para;
  end;

  define event proc_title;
    start:
      set $role 'procedure-title';
      trigger role_para;
  end;

  define event note;
    start:
      set $role 'note';
      trigger role_para;
  end;

  /* A note of a severity: a paragraph whose role is the severity. */
  define event warning;
    start:
      set $role 'warning';
      trigger role_para;
  end;

  define event error;
    start:
      set $role 'error';
      trigger role_para;
  end;

  define event fatal;
    start:
      set $role 'fatal';
      trigger role_para;
  end;

  define event byline;
    start:
      set $role 'byline';
      trigger role_para;
  end;

  define event table;
    start:
      put '<informaltable frame="all">' nl;
      ndent;
    finish:
      put '</tgroup>' nl;
      xdent;
      put '</informaltable>' nl;
  end;

  define event colspecs;
    start:
      put '<tgroup cols="' colcount '">' nl;
      eval $column_number 0;
  end;

  /* Columns are named c1, c2, ... in their order. */
  define event colspec_entry;
    eval $column_number $column_number + 1;
    put '<colspec colname="c' $column_number '"';
    put ' align="left"' / if cmp(type, 'string');
    put ' align="right"' / if ^ cmp(type, 'string');
    put '/>' nl;
  end;

  define event table_head;
    start:
      put '<thead>' nl;
      ndent;
    finish:
      xdent;
      put '</thead>' nl;
  end;

  define event table_body;
    start:
      put '<tbody>' nl;
      ndent;
    finish:
      xdent;
      put '</tbody>' nl;
  end;

  define event row;
    start:
      put '<row>' nl;
      ndent;
    finish:
      xdent;
      put '</row>' nl;
  end;

  define event header;
    start:
      trigger entry;
  end;

  define event data;
    start:
      trigger entry;
  end;

  define event entry;
    put '<entry';
    put ' namest="c' colstart '" nameend="c' colend '"' / if exists(colspan);
    do / if exists(rowspan);
      eval $more_rows rowspan - 1;
      put ' morerows="' $more_rows '"';
    done;
    put '>';
    put value;
    put '</entry>' nl;
  end;
end;
