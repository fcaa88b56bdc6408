/* The WML tagsets shipped in QUVHELP.TMPLMST: a WML 1.1 deck of one card.

   tagsets.wml writes the titles, footnotes and notes as paragraphs and each
   table as a WML table in a paragraph of its own, one tr per row and one td
   per cell. tagsets.wmlolist writes the lists of the output as numbered
   paragraphs. The characters XML reserves are written as entities and a "$"
   (a variable in WML) twice. */
define tagset tagsets.wml;
  notes 'A WML deck of the output: paragraphs and tables.';
  output_type = 'wml';
  map = '<>&"$';
  mapsub = '/&lt;/&gt;/&amp;/&quot;/$$/';
  indent = 1;

  define event doc;
    start:
      put '<?xml version="1.0" encoding="utf-8"?>' nl;
      put '<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">' nl;
      put '<wml>' nl;
      put '<card id="output" title="Output">' nl;
    finish:
      put '</card>' nl;
      put '</wml>' nl;
  end;

  define event text_para;
    put '<p>' value '</p>' nl / if exists(value);
  end;

  define event system_title;
    start:
      trigger text_para;
  end;

  define event system_footer;
    start:
      trigger text_para;
  end;

  define event proc_title;
    start:
      trigger text_para;
  end;

  define event note;
    start:
      trigger text_para;
  end;

  /* A note of a severity: its paragraph, led by the severity. */
  define event warning;
    start:
      put '<p>WARNING: ' value '</p>' nl / if exists(value);
  end;

  define event error;
    start:
      put '<p>ERROR: ' value '</p>' nl / if exists(value);
  end;

  define event fatal;
    start:
      put '<p>FATAL: ' value '</p>' nl / if exists(value);
  end;

  define event byline;
    start:
      trigger text_para;
  end;

  /* A WML table names its column count, which the column descriptions
     bring. */
  define event table;
    start:
      put '<p>' nl;
    finish:
      put '</table>' nl;
      put '</p>' nl;
  end;

  define event colspecs;
    start:
      put '<table columns="' colcount '">' nl;
  end;

  define event row;
    start:
      put '<tr>';
    finish:
      put '</tr>' nl;
  end;

  define event header;
    start:
      put '<td><b>' value '</b></td>' / if exists(value);
      put '<td/>' / if ^ exists(value);
  end;

  define event data;
    start:
      put '<td>' value '</td>' / if exists(value);
      put '<td/>' / if ^ exists(value);
  end;

  define event colspanfill;
    put '<td/>';
  end;

  define event rowspanfill;
    put '<td/>';
  end;
end;

/* tagsets.wmlolist: the deck of tagsets.wml whose lists are numbered
   paragraphs. */
define tagset tagsets.wmlolist;
  notes 'A WML deck of the output whose lists are numbered.';
  parent = tagsets.wml;

  define event list;
    start:
      set $list_number '0';
  end;

  define event list_entry;
    start:
      eval $list_number $list_number + 1;
      put '<p>' $list_number '. ' value '</p>' nl / if exists(value);
  end;
end;
