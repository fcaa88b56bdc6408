/* The HTML 4.01 tagsets shipped in QUVHELP.TMPLMST.

   tagsets.html4 writes one HTML 4.01 page of the output: its head holds a
   style sheet written from the elements of the destination's style (one
   class rule per element: fonts, colours, borders, padding, alignment), or
   a link to the style-sheet file when one is asked for. The titles and
   footnotes are centred paragraphs, notes are paragraphs, and each table
   has its heading rows in thead (cells as TH) and the others in tbody (cells
   as TD), each cell of its style element's class, texts to the left and
   numbers to the right, spans as COLSPAN and ROWSPAN. Procedures and
   outputs are DIVs of their own. The characters HTML reserves are written
   as entities. A graph is a picture (PNG first) with its image map.

   The other files of the destination are written too: the style-sheet file
   (the same rules), the contents file (a list of the procedures, folders
   and outputs, each linked to where it starts in the body), the pages file
   (a list of the pages) and the frame file that shows the body beside the
   contents and pages.

   Its children are the variants the aliases name: tagsets.phtml (plain, no
   style sheet), tagsets.htmlcss (every look from the style sheet),
   tagsets.chtml and tagsets.imode (compact, for small screens) and
   tagsets.msoffice2k (for office programs that open HTML). */
define tagset tagsets.html4;
  notes 'An HTML 4.01 page of the output with a style sheet from its style.';
  output_type = 'html';
  map = '<>&"';
  mapsub = '/&lt;/&gt;/&amp;/&quot;/';
  indent = 1;
  embedded_stylesheet = yes;
  image_formats = 'png,gif,jpeg';

  /* ---- the head every file starts with ---- */

  define event html_start;
    put '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd">' nl;
    put '<html>' nl;
  end;

  define event html_head;
    start:
      put '<head>' nl;
    finish:
      put '</head>' nl;
  end;

  define event doc;
    start:
      trigger html_start;
    finish:
      put '</html>' nl;
  end;

  define event doc_head;
    start:
      trigger html_head start;
    finish:
      trigger html_head finish;
  end;

  define event doc_meta;
    put '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">' nl;
  end;

  /* The page's title: the one given, else the file's kind. */
  define event doc_title;
    put '<title>' value '</title>' nl / if exists(value);
    put '<title>Yol output</title>' nl / if ^ exists(value);
  end;

  define event stylesheet_link;
    put '<link rel="stylesheet" type="text/css" href="' url '">' nl / if exists(url);
  end;

  define event doc_body;
    start:
      put '<body>' nl;
    finish:
      put '</body>' nl;
  end;

  /* ---- the style sheet: one rule per style element ---- */

  define event embedded_stylesheet;
    start:
      put '<style type="text/css">' nl;
    finish:
      put '</style>' nl;
  end;

  /* The rules of the style's elements, then the alignment classes every
     cell takes and the centred titles and footnotes. */
  define event styles;
    finish:
      put '.l { text-align: left; }' nl;
      put '.c { text-align: center; }' nl;
      put '.r { text-align: right; }' nl;
      put '.SystemTitle, .SystemFooter { text-align: center; }' nl;
      put 'table { border-collapse: collapse; }' nl;
  end;

  define event style_class;
    put '.' htmlclass ' {' / if exists(htmlclass);
    put ' font-family: ' font_face ';' / if exists(font_face);
    put ' font-size: ' font_size ';' / if exists(font_size);
    put ' font-weight: ' font_weight ';' / if exists(font_weight);
    put ' font-style: ' font_style ';' / if exists(font_style);
    put ' color: ' foreground ';' / if exists(foreground);
    put ' background-color: ' background ';' / if exists(background);
    put ' border-color: ' bordercolor ';' / if exists(bordercolor);
    put ' border-style: solid;' / if exists(borderwidth);
    put ' border-width: ' borderwidth ';' / if exists(borderwidth);
    put ' padding: ' cellpadding ';' / if exists(cellpadding);
    put ' margin-left: ' leftmargin ';' / if exists(leftmargin);
    put ' margin-right: ' rightmargin ';' / if exists(rightmargin);
    put ' margin-top: ' topmargin ';' / if exists(topmargin);
    put ' margin-bottom: ' bottommargin ';' / if exists(bottommargin);
    put ' }' nl / if exists(htmlclass);
  end;

  /* ---- the body ---- */

  /* A paragraph of the element's class (the one the caller set when the
     style names none), for a non-empty value. */
  define event class_para;
    set $class htmlclass / if exists(htmlclass);
    put '<p class="' $class '">' value '</p>' nl / if exists(value);
  end;

  define event system_title;
    start:
      set $class 'SystemTitle';
      trigger class_para;
  end;

  define event system_footer;
    start:
      set $class 'SystemFooter';
      trigger class_para;
  end;

  define event proc_title;
    start:
      set $class 'ProcTitle';
      trigger class_para;
  end;

  define event note;
    start:
      set $class 'Note';
      trigger class_para;
  end;

  /* A note of a severity: the severity in bold leads its paragraph, as the
     other destinations show it in the note's banner. */
  define event warning;
    start:
      set $severity 'WARNING';
      set $class 'WarnContent';
      trigger severity_para;
  end;

  define event error;
    start:
      set $severity 'ERROR';
      set $class 'ErrorContent';
      trigger severity_para;
  end;

  define event fatal;
    start:
      set $severity 'FATAL';
      set $class 'FatalContent';
      trigger severity_para;
  end;

  define event severity_para;
    set $class htmlclass / if exists(htmlclass);
    put '<p class="' $class '"><b>' $severity ':</b> ' value '</p>' nl / if exists(value);
  end;

  define event byline;
    start:
      set $class 'Byline';
      trigger class_para;
  end;

  /* The place a contents entry links to. */
  define event anchor;
    put '<a name="' name '"></a>' nl / if exists(name);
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

  /* A graph's picture: its image map before it, both in a div of their own. */
  define event align_output;
    start:
      put '<div class="graph">' nl;
    finish:
      put '</div>' nl;
  end;

  define event map;
    start:
      put '<map name="' name '">' nl;
    finish:
      put '</map>' nl;
  end;

  /* Markup a view writes itself (a graph's image map), put out unchanged. */
  define event put_value;
    put value;
  end;

  define event image;
    put '<img src="' url '" alt="' alt '"';
    put ' width="' cellwidth '"' / if exists(cellwidth);
    put ' height="' cellheight '"' / if exists(cellheight);
    put ' usemap="#' name '"' / if exists(name);
    put ' border="0">' nl;
  end;

  define event table;
    start:
      set $class 'Table';
      set $class htmlclass / if exists(htmlclass);
      put '<table class="' $class '">' nl;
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
      set $class 'Header';
      trigger html_cell;
  end;

  define event data;
    start:
      set $cell_tag 'td';
      set $class 'Data';
      trigger html_cell;
  end;

  /* One cell: its element's class and its alignment, its spans and its
     value; an empty cell holds a no-break space so that its borders are
     drawn. */
  define event html_cell;
    set $class htmlclass / if exists(htmlclass);
    put '<' $cell_tag ' class="' $class;
    put ' l"' / if cmp(type, 'string');
    put ' r"' / if ^ cmp(type, 'string');
    put ' colspan="' colspan '"' / if exists(colspan);
    put ' rowspan="' rowspan '"' / if exists(rowspan);
    put '>';
    put value;
    put '&nbsp;' / if ^ exists(value);
    put '</' $cell_tag '>' nl;
  end;

  /* ---- the contents and pages files ---- */

  define event contents;
    start:
      eval $page_number 0;
      trigger html_start;
    finish:
      put '</html>' nl;
  end;

  define event contents_head;
    start:
      trigger html_head start;
    finish:
      trigger html_head finish;
  end;

  /* The page's title: the one given, else the file's own name, told by the
     title element the event names (PagesTitle in the pages file). */
  define event content_title;
    put '<title>' value '</title>' nl / if exists(value);
    trigger contents_file_title / if ^ exists(value);
  end;

  define event contents_file_title;
    put '<title>Pages</title>' nl / if cmp(htmlclass, 'PagesTitle');
    put '<title>Contents</title>' nl / if ^ cmp(htmlclass, 'PagesTitle');
  end;

  define event contents_stylesheet_link;
    trigger stylesheet_link;
  end;

  define event contents_body;
    start:
      put '<body>' nl;
    finish:
      put '</body>' nl;
  end;

  /* The heading of the list, named by its style element: ContentTitle in
     the contents file, PagesTitle in the pages file (a style without the
     element gives no heading). */
  define event contents_title;
    put '<h1 class="' htmlclass '">Contents</h1>' nl / if cmp(htmlclass, 'ContentTitle');
    put '<h1 class="' htmlclass '">Pages</h1>' nl / if cmp(htmlclass, 'PagesTitle');
  end;

  define event contents_list;
    start:
      put '<ul>' nl;
      ndent;
    finish:
      xdent;
      put '</ul>' nl;
  end;

  /* An entry's text, linked to its place when the entry has one. */
  define event contents_link;
    put '<a href="' url '" target="body">' value '</a>' / if exists(url);
    put value / if ^ exists(url);
  end;

  /* Procedures and folders hold the entries below them. */
  define event contents_branch;
    start:
      put '<li>';
      trigger contents_link;
      put nl '<ul>' nl;
      ndent;
    finish:
      xdent;
      put '</ul></li>' nl;
  end;

  define event proc_branch;
    file = 'contents';
    start:
      trigger contents_branch start;
    finish:
      trigger contents_branch finish;
  end;

  define event branch;
    file = 'contents';
    start:
      trigger contents_branch start;
    finish:
      trigger contents_branch finish;
  end;

  define event leaf;
    file = 'contents';
    start:
      put '<li>';
      trigger contents_link;
      put '</li>' nl;
  end;

  /* The pages file: one entry a page, numbered, linked to the anchor the
     body wrote where the page begins. */
  define event page_anchor;
    file = 'pages';
    eval $page_number $page_number + 1;
    put '<li><a href="' url '" target="body">Page ' $page_number '</a></li>' nl / if exists(url);
    put '<li>Page ' $page_number '</li>' nl / if ^ exists(url);
  end;

  /* ---- the frame file ---- */

  /* The frames are gathered first: the frameset that holds them names one
     column for each. */
  define event top_file;
    start:
      put '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Frameset//EN" "http://www.w3.org/TR/html4/frameset.dtd">' nl;
      put '<html>' nl;
    finish:
      put '</html>' nl;
  end;

  define event top_head;
    start:
      trigger html_head start;
    finish:
      trigger html_head finish;
  end;

  define event top_meta;
    trigger doc_meta;
  end;

  define event top_title;
    trigger doc_title;
  end;

  define event top_code;
    start:
      unset $columns;
      open $$frames;
    finish:
      close;
      put '<frameset cols="' $columns '">' nl;
      putstream $$frames;
      put '</frameset>' nl;
      delstream $$frames;
  end;

  define event frame_column;
    set $columns $columns ',' / if exists($columns);
    set $columns $columns $width;
    put '<frame src="' url '" name="' $frame_name '" title="' $frame_name '">' nl;
  end;

  define event body_frame;
    set $width '*';
    set $frame_name 'body';
    trigger frame_column / if exists(url);
  end;

  define event content_frame;
    set $width '25%';
    set $frame_name 'contents';
    trigger frame_column / if exists(url);
  end;

  define event pages_frame;
    set $width '20%';
    set $frame_name 'pages';
    trigger frame_column / if exists(url);
  end;
end;

/* Plain HTML: the page without a style sheet, its tables drawn with the
   table's own border. */
define tagset tagsets.phtml;
  notes 'Plain HTML 4.01: no style sheet.';
  parent = tagsets.html4;
  embedded_stylesheet = no;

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
