// Copies the selection of the focused frame, if it has one, in the page
// itself: the engine's Copy command empties the clipboard when nothing is
// selected and its editor state claims a selection in any page. Doing the
// check and the copy in one script also keeps them in order with whatever
// the page or the user does next. A focused frame of another origin cannot
// be looked into; the answer "unknown" leaves that case to the engine.
(function () {
    var copyIn = function (win) {
        var doc = win.document;
        var active = doc.activeElement;
        if (active && (active.tagName === 'IFRAME' || active.tagName === 'FRAME')) {
            var inner = null;
            try {
                inner = active.contentWindow.document && active.contentWindow;
            } catch (e) {
                return 'unknown';
            }
            if (inner) {
                return copyIn(inner);
            }
        }
        var selection = win.getSelection();
        var selected = !!selection && !selection.isCollapsed && selection.toString().length > 0;
        if (!selected && active && typeof active.selectionStart === 'number') {
            selected = active.selectionStart !== active.selectionEnd;
        }
        if (!selected) {
            return 'none';
        }
        return doc.execCommand('copy') ? 'copied' : 'unknown';
    };
    return copyIn(window);
})()
