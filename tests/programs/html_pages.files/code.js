// This script controls the expanding 
// and collapsing of lists in MSIE 4.0.
//
// Check for MSIE 4.0.
var msie4 = 0;
var ver = parseInt(navigator.appVersion);
if (navigator.userAgent.indexOf("MSIE") > -1 && ver >= 4){
  msie4 = 1;
  // Add style sheet info that screws up Netscape 4
  document.write('<STYLE TYPE="text/css"> UL DL { display:none; cursor: hand; list-style-type: none; margin-left: 10pt}  </STYLE>');
 
  // Set document events
  document.onclick = outline;
  document.onmouseover = doAction;
  document.onmouseout = undoAction;
 
  // Initialize expander
  var display_mode = "none"
 
  // Set images to use for folders
  var openImage = "";
  var closeImage = "";
 
  // Preload images so they're in the cache
  image1 = new Image ();
  image1.src = openImage;
  image2 = new Image ();
  image2.src = closeImage;
}
 
// Change folder to open or close as appropriate
function changeFolder(actionTag, tagPos) {
  while (actionTag.contains(document.all(tagPos))) {
    var tag = document.all(tagPos);
    if (tag.tagName == "DL" || tag.tagName == "UL") return;
    if (tag.tagName == "IMG") {
      if (tag.src.indexOf(closeImage) != -1) { tag.src = openImage; return; }
      if (tag.src.indexOf(openImage) != -1) { tag.src = closeImage; return; }
    }
    tagPos++;
    if (tagPos >= document.all.length) return;
  }
}
 
// Source Code for Outlining
function checkParent(src) {
  while (src != null) {
    if (src.tagName == "LI" || src.tagName == "DT") return src;
    src = src.parentElement;
  }
  return null;
}
 
function outline() {     
  var open = checkParent(event.srcElement);
  if (open == null) return;
  var pos = open.sourceIndex + 1;
  if (openImage != "" && closeImage != "")
    changeFolder(open, pos);
  while (pos < document.all.length && open.contains(document.all(pos))) {
    var tag = document.all(pos);
    if (tag.tagName == "DL" || tag.tagName == "UL") {
      toggleView(pos);
      break;
    }
    pos++;
  }
  event.cancelBubble = true;
}
 
function toggleView(pos){
  var tag = document.all(pos);
  if (tag.style.display == "" || tag.style.display == "none")
    tag.style.display = "block";
  else
    tag.style.display = "none";
}
 
function doAction(){
  if (event.srcElement.tagName == "SPAN")
    event.srcElement.className = "action";
}
 
function undoAction(){
  if (event.srcElement.tagName == "SPAN")
    event.srcElement.className = "";
}
 
function expandAll(level){
  display_mode = display_mode == "none" ? "block" : "none";
  setDisplay('DL', level);
  setDisplay('UL', level);
}
 
function setDisplay(list_type, level) {
  if (level == null || level <= 0) level = 10000;
  var lists = document.all.tags(list_type);
  for (var i = 0; i < lists.length; i++) {
    var depth = 0;
    var up = lists[i].parentElement;
    while (up != null && up.tagName != "BODY" && depth <= level) {
      if (up.tagName == "DL" || up.tagName == "UL") depth++;
      up = up.parentElement;
    }
    if (depth > level || depth <= 1) continue;
    lists[i].style.display = display_mode;
    if (depth == level || openImage == "" || closeImage == "") continue;
    var pos = lists[i].sourceIndex + 1;
    while (pos < document.all.length && lists[i].contains(document.all(pos))) {
      var tag = document.all(pos);
      if (tag.tagName == "DL" || tag.tagName == "UL") break;
      if (tag.tagName == "IMG") {
        tag.src = display_mode == "none" || display_mode == "" ? closeImage : openImage;
        break;
      }
      pos++;
    }
  }
}
