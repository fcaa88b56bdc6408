/* The generic XML tagset shipped in QUVHELP.TMPLMST: the fall-back of every
   markup destination, so it must always be there.

   The file is one element <yol-output> holding, in the order they were
   written, an element for each procedure, each output object, each title,
   footnote, note and by-line, and each table with its head, body and foot
   rows. A cell is <header> or <data> with its value as text and its column,
   spans, type and raw value (Base64) as attributes. Elements a program writes
   itself (the data step's XML output) come out as it names them, at the
   place in the file where it wrote them. The five characters that XML
   reserves are written as entities wherever a value is written. */
define tagset tagsets.default;
  notes 'Generic XML of the output: procedures, output objects, titles, notes and tables.';
  output_type = 'xml';
  map = '<>&"''';
  mapsub = '/&lt;/&gt;/&amp;/&quot;/&apos;/';
  indent = 2;

  define event doc;
    start:
      put '<?xml version="1.0"';
      put ' encoding="' encoding '"' / if exists(encoding);
      put '?>' nl;
      put '<yol-output>' nl;
      ndent;
    finish:
      xdent;
      put '</yol-output>' nl;
  end;

  /* The attributes most elements carry: the item's name and label. */
  define event name_attributes;
    put ' name="' name '"' / if exists(name);
    put ' label="' label '"' / if exists(label);
  end;

  define event proc;
    start:
      put '<procedure';
      trigger name_attributes;
      put '>' nl;
      ndent;
    finish:
      xdent;
      put '</procedure>' nl;
  end;

  define event output;
    start:
      put '<output';
      trigger name_attributes;
      put ' path="' path '"' / if exists(path);
      put '>' nl;
      ndent;
    finish:
      xdent;
      put '</output>' nl;
  end;

  /* One line of text in an element of the event's kind; nothing for an
     empty one. */
  define event text_element;
    put '<' $element '>' value '</' $element '>' nl / if exists(value);
  end;

  define event system_title;
    start:
      set $element 'title';
      trigger text_element;
  end;

  define event system_footer;
    start:
      set $element 'footnote';
      trigger text_element;
  end;

  define event proc_title;
    start:
      set $element 'procedure-title';
      trigger text_element;
  end;

  define event note;
    start:
      set $element 'note';
      trigger text_element;
  end;

  define event warning;
    start:
      set $element 'warning';
      trigger text_element;
  end;

  define event error;
    start:
      set $element 'error';
      trigger text_element;
  end;

  define event fatal;
    start:
      set $element 'fatal';
      trigger text_element;
  end;

  define event byline;
    start:
      set $element 'byline';
      trigger text_element;
  end;

  define event verbatim;
    start:
      set $element 'line';
      trigger text_element;
  end;

  define event table;
    start:
      put '<table';
      trigger name_attributes;
      put ' columns="' colcount '"' / if exists(colcount);
      put '>' nl;
      ndent;
    finish:
      xdent;
      put '</table>' nl;
  end;

  define event table_head;
    start:
      put '<head>' nl;
      ndent;
    finish:
      xdent;
      put '</head>' nl;
  end;

  define event table_body;
    start:
      put '<body>' nl;
      ndent;
    finish:
      xdent;
      put '</body>' nl;
  end;

  define event table_foot;
    start:
      put '<foot>' nl;
      ndent;
    finish:
      xdent;
      put '</foot>' nl;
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
      set $element 'header';
      trigger cell;
  end;

  define event data;
    start:
      set $element 'data';
      trigger cell;
  end;

  /* One cell: its place and kind as attributes, its value as text. */
  define event cell;
    put '<' $element;
    put ' column="' colstart '"' / if exists(colstart);
    put ' colspan="' colspan '"' / if exists(colspan);
    put ' rowspan="' rowspan '"' / if exists(rowspan);
    put ' type="' type '"' / if exists(type);
    put ' missing="' missing '"' / if exists(missing);
    put ' raw="' rawvalue '"' / if exists(rawvalue);
    put '>';
    put value;
    put '</' $element '>' nl;
  end;

  /* A program's own element: the opening tag is started, the attributes
     follow one by one, then the tag is closed (or ended at once when the
     element is empty); its text and its end tag come with later calls. */
  define event start_generic_tag;
    start:
      put '<' tag_name / if ^ exists(empty);
    finish:
      put '/>' nl / if exists(empty);
      put '>' / if ^ exists(empty);
  end;

  define event generic_attribute;
    put ' ' attr_name '="' attr_value '"';
  end;

  define event generic_data;
    put text;
  end;

  define event end_generic_tag;
    put '</' tag_name '>' nl;
  end;
end;
