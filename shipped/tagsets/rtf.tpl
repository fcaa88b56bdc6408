/* The measured tagset shipped in QUVHELP.TMPLMST: the one the MEASURED and
   WORD destinations open, writing RTF that a word processor reads.

   The destination measures everything itself and hands the tagset numbers:
   sizes in twips, colours and fonts as indexes it announces first
   ("addcolor", "addfont"), and the state fields (@meas_mode, @meas_red ...)
   for the moment that fires an event. Colours and fonts may be announced
   after the body has begun, so the body is gathered in a stream and the
   file is written at the document's end: the header with the font and
   colour tables, the page size and margins, then the body.

   A table row is gathered too: each cell's definition (its right edge,
   borders, shading, vertical alignment, row spans) goes to one stream and
   its paragraph to another, and the row is written at its end as
   \trowd, the definitions, the paragraphs and \row. The cell text writer
   has already split the characters RTF reserves into events of their own;
   the plain runs are written as they come. */
define tagset tagsets.rtf;
  notes 'RTF of the measured destination: tables, titles and notes as a word processor shows them.';
  output_type = 'rtf';
  indent = 0;

  /* ---- the file ---- */

  define event doc;
    start:
      set $in_body 'yes';
      open $$body;
    finish:
      close;
      unset $in_body;
      put '{\rtf1\ansi\ansicpg1252\uc1\deff0' nl;
      put '{\fonttbl{\f0\fswiss\fcharset0 Arial;}';
      putstream $$fonts;
      put '}' nl;
      put '{\colortbl;';
      putstream $$colors;
      put '}' nl;
      put '\paperw' $paper_width / if exists($paper_width);
      put '\paperh' $paper_height / if exists($paper_height);
      put '\margl' $margin_left / if exists($margin_left);
      put '\margr' $margin_right / if exists($margin_right);
      put '\margt' $margin_top / if exists($margin_top);
      put '\margb' $margin_bottom / if exists($margin_bottom);
      put '\landscape' / if exists($landscape);
      put nl '\sectd\pard\plain\f0\fs20' nl;
      putstream $$body;
      put '}' nl;
      delstream $$body;
      delstream $$fonts;
      delstream $$colors;
      delstream $$foot;
  end;

  /* Where text outside a cell goes: the footnotes while they are made,
     else the body. */
  define event back_to_text;
    set $back 'file';
    set $back 'body' / if exists($in_body);
    set $back 'foot' / if exists($in_foot);
    open $$foot / if cmp($back, 'foot');
    open $$body / if cmp($back, 'body');
    close / if cmp($back, 'file');
  end;

  /* Back to where the text was going after a table entry was written. */
  define event back_to_body;
    trigger back_to_text / if ^ exists($in_cell);
    open $$cells / if exists($in_cell);
  end;

  /* The footnotes are made before the page's output and written after it. */
  define event make_footnotes;
    start:
      delstream $$foot;
      set $in_foot 'yes';
      open $$foot;
    finish:
      unset $in_foot;
      trigger back_to_text;
  end;

  define event footnotes;
    start:
      putstream $$foot;
      trigger back_to_text;
  end;

  define event addcolor;
    start:
      eval $red @meas_red;
      eval $green @meas_green;
      eval $blue @meas_blue;
      open $$colors;
      put '\red' $red '\green' $green '\blue' $blue ';';
      trigger back_to_body;
  end;

  define event addfont;
    start:
      eval $font @meas_font;
      open $$fonts;
      put '{\f' $font text ';}';
      trigger back_to_body;
  end;

  /* The page: its size and margins in twips. */
  define event doc_start;
    start:
      set $paper_height cellheight / if exists(cellheight);
      set $paper_width cellwidth / if exists(cellwidth);
      trigger page_margins;
  end;

  define event new_page;
    start:
      trigger page_margins;
      put '\page' nl / if exists($page_written);
      set $page_written 'yes';
  end;

  define event page_margins;
    set $margin_top topmargin / if exists(topmargin);
    set $margin_bottom bottommargin / if exists(bottommargin);
    set $margin_left leftmargin / if exists(leftmargin);
    set $margin_right rightmargin / if exists(rightmargin);
  end;

  define event pagebreak;
    start:
      put '\pard\plain\page' nl;
  end;

  define event paragraph;
    start:
      put '\pard\plain\f0\fs20\par' nl / if ^ exists($in_row);
  end;

  /* Text outside any table. */
  define event bodytbl;
    start:
      put '\pard\plain\f0\fs20 ' value '\par' nl / if exists(value);
  end;

  /* Tables side by side flow in text columns. */
  define event table_head;
    eval $columns @meas_side_by_side;
    put '\sect\sbknone\cols' $columns '\colsx720' nl;
  end;

  define event table_end;
    finish:
      put '\sect\sbknone\cols1' nl;
  end;

  /* ---- rows and cells ---- */

  define event trow;
    start:
      set $in_row 'yes';
      set $row_section section;
      delstream $$row_cells;
      delstream $$cells;
      trigger back_to_text;
      unset $cells_in_row;
  end;

  define event trow_fake;
    start:
      trigger trow start;
  end;

  define event row;
    start:
      close;
      trigger back_to_text;
      unset $in_row;
      do / if exists($cells_in_row);
        put '\trowd\trgaph72';
        put '\trhdr' / if cmp($row_section, 'HEAD');
        putstream $$row_cells;
        put nl;
        putstream $$cells;
        put '\row' nl;
      done;
      delstream $$row_cells;
      delstream $$cells;
      trigger back_to_text;
  end;

  /* A cell's definition, then its paragraph; the text follows as events. */
  define event cell_render;
    start:
      eval $span @meas_span;
      eval $border_top @meas_border_top;
      eval $border_bottom @meas_border_bottom;
      eval $border_left @meas_border_left;
      eval $border_right @meas_border_right;
      eval $head @meas_head_foot;
      eval $cell_font @meas_font;
      open $$row_cells;
      put '\clvmgf' / if $span = 1;
      put '\clvmrg' / if $span = 2;
      put '\clvertalt' / if cmp(vjust, 't');
      put '\clvertalc' / if cmp(vjust, 'c');
      put '\clvertalb' / if cmp(vjust, 'b');
      put '\clbrdrt\brdrs\brdrw10' / if $border_top > 0;
      put '\clbrdrb\brdrs\brdrw10' / if $border_bottom > 0;
      put '\clbrdrl\brdrs\brdrw10' / if $border_left > 0;
      put '\clbrdrr\brdrs\brdrw10' / if $border_right > 0;
      put '\clcbpat' background / if background > 0;
      put '\cellx' cellwidth;
      set $cells_in_row 'yes';
      set $in_cell 'yes';
      open $$cells;
      put '\pard\plain\intbl';
      put '\ql' / if cmp(just, 'l');
      put '\qr' / if cmp(just, 'r');
      put '\qc' / if cmp(just, 'c');
      put '\li' leftmargin / if leftmargin > 0;
      put '\ri' rightmargin / if rightmargin > 0;
      set $f '0';
      set $f $cell_font / if $cell_font > 0;
      put '\f' $f '\fs20';
      put '\b' / if font_weight > 0;
      put '\b' / if $head > 0;
      put '\i' / if font_style > 0;
      put '\cf' foreground / if foreground > 0;
      put '{';
    finish:
      put '}\cell' nl;
      unset $in_cell;
  end;

  /* A page row's cells: nothing to show. */
  define event fake_render;
    start:
      unset $cells_in_row;
  end;

  /* ---- the text of a cell ---- */

  define event cell_write;
    start:
      put value;
  end;

  define event special_char;
    start:
      put '\\' / if cmp(value, 'BSLASH');
      put '\\' / if cmp(value, 'DBSP_BSLASH');
      put '\{' / if cmp(value, 'FBRACE');
      put '\}' / if cmp(value, 'BBRACE');
      put '\~' / if cmp(value, 'NONBREAKINGSPACE');
  end;

  define event symbol;
    start:
      put '\''a9 ' / if cmp(value, 'COPYRIGHT');
      put '\''ae ' / if cmp(value, 'REGISTERED');
      put '\''99 ' / if cmp(value, 'TRADEMARK');
      put '\''86 ' / if cmp(value, 'DAGGER');
      put '\u931?' / if cmp(value, 'SIGMA');
      put '\super ' / if cmp(value, 'SUPER');
      put '\sub ' / if cmp(value, 'SUB');
      put '\nosupersub ' / if cmp(value, 'SUPERSUBOFF');
      put '\chdate ' / if cmp(value, 'DATE');
      put '\chpgn ' / if cmp(value, 'THISPAGE');
      put '{\field{\*\fldinst NUMPAGES }{\fldrslt 1}}' / if cmp(value, 'LASTPAGE');
      put '\chpgn  of {\field{\*\fldinst NUMPAGES }{\fldrslt 1}}' / if cmp(value, 'PAGEOF');
  end;

  define event line;
    start:
      put '\line ';
  end;

  define event url;
    start:
      put '{\field{\*\fldinst HYPERLINK "' text '"}{\fldrslt ' value '}}';
  end;

  /* A picture: its bytes come as hexadecimal text in the runs between. */
  define event image;
    start:
      put '{\pict\pngblip ' / if cmp(value, 'PNG');
      put '{\pict\jpegblip ' / if cmp(value, 'JPEG');
    finish:
      put '}';
  end;

  /* A run in a style of its own inside the cell. */
  define event cell_style;
    start:
      eval $run_font @meas_font;
      set $f '0';
      set $f $run_font / if $run_font > 0;
      put '\plain\f' $f '\fs20';
      put '\b' / if font_weight > 0;
      put '\i' / if font_style > 0;
      put '\cf' foreground / if foreground > 0;
      put ' ';
  end;
end;
