/* The styles shipped in QUVHELP.TMPLMST: template procedure statements,
   compiled into the store by make_shipped at build time. Each DEFINE names
   no store; the build writes them into the fresh store alone.

   Elements inherit what they do not set from the element FROM names; a
   style with a PARENT takes the elements it does not define from that
   style.

   A setting of the word MEDIUM or LIGHT stands last in its list: followed
   by another word, it is read as the first word of a colour name such as
   "light blue", and the setting would name an element instead. */

/* The plain look every destination falls back on: dark text on white,
   sans-serif faces, thin grey rules round tables and their cells. */
define style Styles.Default;
  style Container /
    font_face = "Arial, Helvetica, DejaVu Sans, sans-serif"
    font_size = 10pt
    font_style = roman
    foreground = #000000
    background = #FFFFFF
    font_weight = medium;
  style Document from Container;
  style Body from Document /
    leftmargin = 8px
    rightmargin = 8px
    topmargin = 8px
    bottommargin = 8px;
  style Batch from Container /
    font_face = "Courier New, Courier, DejaVu Sans Mono, monospace"
    font_size = 9pt;
  style TitlesAndFooters from Container /
    background = #FFFFFF;
  style SysTitleAndFooterContainer from TitlesAndFooters /
    cellpadding = 0pt;
  style TitleAndNoteContainer from TitlesAndFooters;
  style SystemTitle from TitlesAndFooters /
    font_size = 13pt
    font_weight = bold;
  style SystemFooter from TitlesAndFooters /
    font_size = 9pt;
  style ProcTitle from TitlesAndFooters /
    font_size = 11pt
    font_weight = bold;
  style ProcTitleFixed from ProcTitle /
    font_face = "Courier New, Courier, DejaVu Sans Mono, monospace";
  style UserText from Container;
  style Note from Container;
  style NoteBanner from Note /
    font_weight = bold;
  style NoteContent from Note;
  style WarnBanner from Note /
    font_weight = bold
    foreground = #9C5700;
  style WarnContent from Note;
  style ErrorBanner from Note /
    font_weight = bold
    foreground = #B00000;
  style ErrorContent from Note;
  style FatalBanner from ErrorBanner;
  style FatalContent from ErrorContent;
  style Byline from Container /
    font_style = italic;
  style Output from Container /
    background = #FFFFFF;
  style Table from Output /
    borderwidth = 1px
    bordercolor = #B0B7BB
    cellspacing = 0pt
    cellpadding = 4px
    frame = box
    rules = all;
  style Cell from Container;
  style Header from Cell /
    font_weight = bold
    background = #E8E8E8;
  style HeaderEmpty from Header;
  style RowHeader from Header;
  style Footer from Cell /
    background = #E8E8E8;
  style Data from Cell /
    background = #FFFFFF;
  /* The same cells in a fixed-width face, for columns laid out by character. */
  style HeaderFixed from Header /
    font_face = "Courier New, Courier, DejaVu Sans Mono, monospace";
  style FooterFixed from Footer /
    font_face = "Courier New, Courier, DejaVu Sans Mono, monospace";
  style DataFixed from Data /
    font_face = "Courier New, Courier, DejaVu Sans Mono, monospace";
  style Caption from Container /
    font_weight = bold;
  style BeforeCaption from Caption;
  style Contents from Document;
  style Pages from Document;
  style ContentTitle from Contents /
    font_size = 13pt
    font_weight = bold;
  /* Entries of the contents and pages lists are links into the body. */
  style ContentFolder from Contents /
    listentryanchor = 1;
  style ByContentFolder from ContentFolder;
  style ContentProcName from Contents /
    listentryanchor = 1;
  style ContentProcLabel from ContentProcName;
  style ContentItem from Contents /
    listentryanchor = 1;
  /* What stands after an entry of printed contents: the destination's
     leaders and page number unless a style gives a text after. */
  style PrintedContentsLabel from Contents;
  style PagesTitle from Pages /
    font_size = 13pt
    font_weight = bold;
  style PagesItem from Pages /
    listentryanchor = 1;
  style PagesProcName from Pages /
    listentryanchor = 1;
  style PagesProcLabel from PagesProcName;
  style BodyDate from Body;
  style Frame from Document;
  /* The page's start-up and shut-down scripts: nothing beyond what the
     destination writes itself. */
  style StartUpFunction;
  style ShutdownFunction;
  style Graph from Output /
    background = #FFFFFF;
  /* What a graph draws with: its data when no numbered GraphData element
     is given, and the three-colour ramps of gradient legends, contours and
     surfaces. They set nothing: the renderer uses its own colours. */
  style GraphDataDefault;
  style ThreeColorRamp;
  style ThreeColorAltRamp;
end;

/* Printed pages: the same look with the sizes of paper, black on white. */
define style Styles.Printer;
  parent = Styles.Default;
  /* REPLACE, not STYLE: the elements Styles.Default derives from Container
     (tables, titles, notes) take these faces too, not only this style's own. */
  replace Container /
    font_face = "Times New Roman, Times, DejaVu Serif, serif"
    font_size = 10pt
    font_style = roman
    foreground = #000000
    background = #FFFFFF
    font_weight = medium;
  style Body from Document /
    leftmargin = 0.5in
    rightmargin = 0.5in
    topmargin = 0.5in
    bottommargin = 0.5in;
  style Table from Output /
    borderwidth = 0.5pt
    bordercolor = #000000
    cellspacing = 0pt
    cellpadding = 3pt
    frame = box
    rules = groups;
  /* Every cell keeps the table's padding above and below its text too. */
  replace Cell from Container /
    cellpadding = 3pt;
  style Header from Cell /
    font_weight = bold
    background = #FFFFFF;
  style Footer from Cell /
    background = #FFFFFF;
  /* The page number at the top right of each page, after the date. */
  style PageNo from TitlesAndFooters /
    just = right
    vjust = top;
end;

/* Word-processor files: the printed look with the faces such files expect. */
define style Styles.Rtf;
  parent = Styles.Printer;
  replace Container /
    font_face = "Times New Roman, Times, serif"
    font_size = 10pt
    font_style = roman
    foreground = #000000
    background = #FFFFFF
    font_weight = medium;
  style Batch from Container /
    font_face = "Courier New, Courier, monospace"
    font_size = 8pt;
  /* The page number in the header, at the right of the date line. */
  style PageNo from TitlesAndFooters /
    just = right
    vjust = top;
end;

/* The style the self-test's export case reads: one element that sets values
   of every kind the export hands out. */
define style TestStyle;
  style Test /
    pretext = "Text before"
    posttext = "Text after"
    prehtml = "<b>"
    posthtml = "</b>"
    font_face = "Courier New, monospace"
    font_size = 12pt
    font_weight = bold
    font_style = italic
    font_width = narrow
    foreground = #0000FF
    background = #FFFF00
    bordercolor = #FF0000
    linkcolor = #008000
    visitedlinkcolor = #800080
    activelinkcolor = #FF00FF
    borderwidth = 2px
    cellspacing = 1mm
    cellpadding = 0.5cm
    leftmargin = 1in
    cellwidth = 50%
    cellheight = 2em
    just = center
    vjust = top
    frame = hsides
    rules = rows;
end;
