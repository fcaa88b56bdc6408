/* The graph description tagset shipped in QUVHELP.TMPLMST.

   The graph views and the graph elements send their events to a document
   that runs this tagset; it turns each event into one XML element of the
   graph description that the graph renderer reads (the elements and their
   meaning: docs/statgraph-description.md; the schema:
   docs/statgraph-description.rng).

   - An event's name is the element's name. A start opens the element, its
     finish closes it; an event complete in itself is an empty element.
   - The pairs of the event's attribute collection are the element's
     attributes, after the id, name, label and type the event carries.
   - The senders clean every text they send through this tagset's map, so
     the values arrive escaped and are written as they come.
   - A description written as one document has the root StatGraphXML,
     opened before StatGraphXMLData and closed after StatGraphXMLView.
   - StatDataValue writes one value: <V>text</V>, or <V M="c"></V> for a
     missing value with its one-character code.
   - StatEntryLabel, StatEntrySymbols and StatEntryValues are started and
     never finished: they are empty elements. */
define tagset tagsets.statgraph;
  notes 'The graph description: data section, style scheme and graph definition, as XML.';
  output_type = 'xml';
  map = '<>&"';
  mapsub = '/&lt;/&gt;/&amp;/&quot;/';
  indent = 0;
  default_event = 'stat_element';

  /* The XML declaration of a description written as one document. */
  define event graph_fxd_parameters;
    start:
      put '<?xml version="1.0"';
      put ' encoding="' encoding '"' / if exists(encoding);
      put '?>' nl;
  end;

  /* A description written as one document holds the data and the view
     under one root. */
  define event StatGraphXMLData;
    start:
      put '<StatGraphXML>' nl;
      put '<' event_name '>' nl;
    finish:
      put '</' event_name '>' nl;
  end;

  define event StatGraphXMLView;
    start:
      put '<' event_name '>' nl;
    finish:
      put '</' event_name '>' nl;
      put '</StatGraphXML>' nl;
  end;

  /* The attributes every element may carry. */
  define event stat_attributes;
    put ' id="' ref_id '"' / if exists(ref_id);
    put ' name="' name '"' / if exists(name);
    put ' label="' label '"' / if exists(label);
    put ' type="' type '"' / if exists(type);
    putvars dynamic ' ' _name_ '="' _value_ '"';
  end;

  /* Every element of the description; the events the document sends of
     its own (the output's environment) write nothing. */
  define event stat_element;
    start:
      break / if ^ contains(event_name, 'Stat');
      put '<' event_name;
      trigger stat_attributes;
      put '/>' nl / if exists(empty);
      put '>' nl / if ^ exists(empty);
    finish:
      break / if ^ contains(event_name, 'Stat');
      put '</' event_name '>' nl / if ^ exists(empty);
  end;

  /* The entries that are started and never finished. */
  define event StatEntryLabel;
    start:
      put '<' event_name;
      trigger stat_attributes;
      put '/>' nl;
  end;

  define event StatEntrySymbols;
    start:
      put '<' event_name;
      trigger stat_attributes;
      put '/>' nl;
  end;

  define event StatEntryValues;
    start:
      put '<' event_name;
      trigger stat_attributes;
      put '/>' nl;
  end;

  /* One value of one row. */
  define event StatDataValue;
    start:
      put '<V M="' missing '">' / if exists(missing);
      put '<V>' value / if ^ exists(missing);
    finish:
      put '</V>' nl;
  end;
end;
