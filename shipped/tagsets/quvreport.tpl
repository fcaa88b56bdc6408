/* The report tagsets shipped in QUVHELP.TMPLMST: generic XML (that of
   tagsets.default) in which frequency and report tables arrive as cubes
   (the tagsets set the hierarchical-data flag, which asks for them).

   A cube is written as elements named as its events: the dimensions with
   their hierarchies, levels and members, the axes with their tuples and
   member references, and the value blocks with their rows of values. Levels
   and members are empty elements whose attributes say all; a value is a
   <data> element with its formatted value as text and its raw value
   (Base64) as an attribute. tagsets.QuvReport11 is the statement's default,
   Tagsets.QuvReport10 the adapter's fall-back; they write the same. */
define tagset tagsets.QuvReport11;
  notes 'XML of the output with frequency and report tables as cubes.';
  parent = tagsets.default;
  hierarchical_data = yes;

  /* The attributes of a cube element: those the event brings. */
  define event cube_attributes;
    put ' name="' name '"' / if exists(name);
    put ' label="' label '"' / if exists(label);
    put ' level="' level '"' / if exists(level);
    put ' depth="' depth '"' / if exists(depth);
    put ' parentmember="' parentmember '"' / if exists(parentmember);
    put ' dimension="' dimension '"' / if exists(dimension);
    put ' type="' type '"' / if exists(type);
    put ' rowspan="' rowspan '"' / if exists(rowspan);
    put ' dataencoding="' dataencoding '"' / if exists(dataencoding);
    put ' valuescount="' valuescount '"' / if exists(valuescount);
    put ' columnaxis="' columnaxis '"' / if exists(columnaxis);
    put ' rowaxis="' rowaxis '"' / if exists(rowaxis);
  end;

  /* A cube element that holds others: its start tag, its end tag. */
  define event cube_container;
    start:
      put '<' event_name;
      trigger cube_attributes;
      put '>' nl;
      ndent;
    finish:
      xdent;
      put '</' event_name '>' nl;
  end;

  /* A cube element that holds nothing. */
  define event cube_leaf;
    put '<' event_name;
    trigger cube_attributes;
    put '/>' nl;
  end;

  define event cube; start: trigger cube_container start; finish: trigger cube_container finish; end;
  define event Dimensions; start: trigger cube_container start; finish: trigger cube_container finish; end;
  define event Dimension; start: trigger cube_container start; finish: trigger cube_container finish; end;
  define event Hierarchy; start: trigger cube_container start; finish: trigger cube_container finish; end;
  define event Levels; start: trigger cube_container start; finish: trigger cube_container finish; end;
  define event Members; start: trigger cube_container start; finish: trigger cube_container finish; end;
  define event Axes; start: trigger cube_container start; finish: trigger cube_container finish; end;
  define event Axis; start: trigger cube_container start; finish: trigger cube_container finish; end;
  define event Tuples; start: trigger cube_container start; finish: trigger cube_container finish; end;
  define event Tuple; start: trigger cube_container start; finish: trigger cube_container finish; end;
  define event cube_values; start: trigger cube_container start; finish: trigger cube_container finish; end;
  define event Level; start: trigger cube_leaf; end;
  define event Member; start: trigger cube_leaf; end;

  define event cube_label;
    start:
      put '<cube_label>' value '</cube_label>' nl / if exists(value);
  end;
end;

define tagset Tagsets.QuvReport10;
  notes 'XML of the output with frequency and report tables as cubes (the earlier name).';
  parent = tagsets.QuvReport11;
end;
