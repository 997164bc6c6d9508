// The in-page half of the page driver: all of its DOM work.
//
// The file is one function expression, in plain ES3 and the DOM of older engines too, so that
// a page shown in an old document mode is driven the same way (the test command's script gate
// parses it as ES3 and refuses what old engines lack: no forEach, no JSON, no textContent,
// indexOf only on plain strings). It is ASCII only. The driver applies it to a call given as data,
// {operation, locator, text}, and gets plain data back: a number, a boolean, a string, or null
// when anything went wrong. Under Qt WebEngine it runs in an isolated script world, so the
// page's own scripts can neither see nor change it, while the DOM and the page's event handlers
// are shared; the Windows browser control has no such world, and there it runs in the page's.
(function (call) {
    'use strict';

    // The document list of the last attach, kept with the document it was built from: when the
    // browser shows another document, this world starts afresh and the list is empty again.
    var state = window.plakaruPageDriver || (window.plakaruPageDriver = { documents: [] });

    // The top document, then the documents of its frames, each followed by its own frames',
    // depth first. A frame of another origin gives no document: the page cannot reach into it,
    // and neither can we. Older engines and document modes give a frame's document through its
    // window only.
    function collectDocuments(top) {
        var list = [];
        function visit(doc) {
            list.push(doc);
            var all = doc.getElementsByTagName('*');
            for (var i = 0; i < all.length; i++) {
                var tag = String(all[i].tagName).toUpperCase();
                if (tag !== 'FRAME' && tag !== 'IFRAME') continue;
                var inner = null;
                try {
                    inner = all[i].contentDocument || (all[i].contentWindow && all[i].contentWindow.document);
                } catch (e) {
                    inner = null;
                }
                if (inner) visit(inner);
            }
        }
        visit(top);
        return list;
    }

    function elementsInBody(doc, tag) {
        return doc && doc.body ? doc.body.getElementsByTagName(tag) : [];
    }

    function inputCandidates(doc) {
        var inputs = elementsInBody(doc, 'input');
        var result = [];
        for (var i = 0; i < inputs.length; i++) {
            var type = String(inputs[i].type).toLowerCase();
            if (type === 'text' || type === 'password' || type === 'file') result.push(inputs[i]);
        }
        return result;
    }

    function imageCandidates(documents) {
        var result = [];
        for (var d = 0; d < documents.length; d++) {
            var images = elementsInBody(documents[d], 'img');
            for (var i = 0; i < images.length; i++) result.push(images[i]);
        }
        return result;
    }

    function trim(text) {
        return text.replace(/^\s+|\s+$/g, '');
    }

    // key==value (split at the first "==", key without case, value trimmed), a whole number
    // (the n-th candidate, counted from 1), or bare text.
    function parseLocator(text) {
        var at = String(text).indexOf('==');
        if (at >= 0) return { key: text.substring(0, at).toLowerCase(), value: trim(text.substring(at + 2)) };
        if (/^[0-9]+$/.test(text)) return { position: parseInt(text, 10) };
        return { bare: text };
    }

    // An attribute as written in the page, as text; null when absent. Old document modes give
    // the class attribute only under its property's name, and some attributes as the property's
    // number or boolean.
    function attributeOf(el, name) {
        var attribute = el.getAttribute(name);
        if (attribute === null && name === 'class') attribute = el.getAttribute('className');
        return attribute === null || attribute === undefined ? null : String(attribute);
    }

    // src, value and innerText as the browser reports them now (src absolute); the others as
    // written in the page.
    function readField(el, name) {
        if (name === 'src' || name === 'value' || name === 'innerText') {
            var property = el[name];
            if (typeof property === 'string') return property;
        }
        var attribute = attributeOf(el, name);
        return attribute === null ? '' : attribute;
    }

    var BARE_EQUAL_FIELDS = ['name', 'id', 'href', 'innerText', 'class', 'alt', 'title', 'value'];

    function matchesBare(el, text) {
        if (String(readField(el, 'src')).indexOf(text) >= 0) return true;
        for (var i = 0; i < BARE_EQUAL_FIELDS.length; i++) {
            if (readField(el, BARE_EQUAL_FIELDS[i]) === text) return true;
        }
        return false;
    }

    function matchesAttribute(el, name, value) {
        var attribute = attributeOf(el, name);
        return attribute !== null && trim(attribute) === value;
    }

    function first(candidates, matches) {
        for (var i = 0; i < candidates.length; i++) {
            if (matches(candidates[i])) return candidates[i];
        }
        return null;
    }

    // The keys id, name and classname are looked up directly first; what the lookup finds is
    // taken whatever its tag. Old document modes' getElementById also matches a name and ignores
    // case: what it finds counts only when its id is exactly the value.
    function directLookup(key, value, documents) {
        for (var i = 0; i < documents.length; i++) {
            var doc = documents[i];
            var found = null;
            if (key === 'id') {
                found = doc.getElementById(value);
                if (found && found.id !== value) found = null;
            }
            if (key === 'name') found = doc.getElementsByName(value)[0] || null;
            if (key === 'classname' && doc.getElementsByClassName) found = doc.getElementsByClassName(value)[0] || null;
            if (found) return found;
        }
        return null;
    }

    // The first candidate the locator picks, or null. An empty value picks nothing.
    function find(locatorText, documents, candidates) {
        var locator = parseLocator(locatorText);
        if (locator.position !== undefined) return candidates[locator.position - 1] || null;
        if (locator.bare !== undefined) {
            if (locator.bare === '') return null;
            return first(candidates, function (el) { return matchesBare(el, locator.bare); });
        }
        if (locator.value === '') return null;
        var direct = directLookup(locator.key, locator.value, documents);
        if (direct) return direct;
        var attribute = locator.key === 'classname' ? 'class' : locator.key;
        return first(candidates, function (el) { return matchesAttribute(el, attribute, locator.value); });
    }

    // The standard event API where the page has it; otherwise the old one of older engines and
    // document modes (createEventObject and fireEvent), which fires the same event.
    function fire(el, type, bubbles, cancelable) {
        var doc = el.ownerDocument;
        if (doc.createEvent && el.dispatchEvent) {
            var event = doc.createEvent('HTMLEvents');
            event.initEvent(type, bubbles, cancelable);
            el.dispatchEvent(event);
        } else if (doc.createEventObject && el.fireEvent) {
            el.fireEvent('on' + type, doc.createEventObject());
        }
    }

    function setInputValue(locator, text) {
        var top = state.documents[0];
        if (!top) return false;
        var el = find(locator, [top], inputCandidates(top));
        if (!el) return false;
        el.setAttribute('value', text);
        // Once a field has been edited the attribute no longer shows as its value, and a
        // textarea ignores it: set the current value too. A file field refuses a non-empty one.
        if ('value' in el) {
            try {
                el.value = text;
            } catch (e) {
                // keep the attribute alone
            }
        }
        fire(el, 'keyup', true, true);
        fire(el, 'blur', false, false);
        fire(el, 'change', true, false);
        return true;
    }

    function clickImage(locator) {
        var el = find(locator, state.documents, imageCandidates(state.documents));
        if (!el || !el.click) return false;
        el.click();
        return true;
    }

    function getImageSrc(locator) {
        var el = find(locator, state.documents, imageCandidates(state.documents));
        return el ? readField(el, 'src') : '';
    }

    // The image's address and whether its picture has arrived and decoded.
    function getImageState(locator) {
        var el = find(locator, state.documents, imageCandidates(state.documents));
        if (!el) return { found: false, src: '', loaded: false };
        var decoded = el.naturalWidth === undefined || el.naturalWidth > 0;
        return { found: true, src: readField(el, 'src'), loaded: !!el.complete && decoded };
    }

    // What the watch writes on the console for a host that listens there (Qt WebEngine).
    var SIGNAL = 'plakaru:image-address-changed';

    // Tells the host that a watched image may have a new address. The host reads the image again
    // for what it is now, so a word that comes without a change costs one read and nothing else.
    // Under Qt WebEngine the host hears this world's console; the Windows control's host gives
    // the page its external object (window.external) with one method for it.
    function teller(kind) {
        if (kind === 'external') {
            return function () {
                try {
                    window.external.plakaruImageAddressChanged();
                } catch (e) {
                    // no such host: the host's slow look finds the change instead
                }
            };
        }
        return function () {
            try {
                window.console.log(SIGNAL);
            } catch (e) {
                // no console: the host's slow look finds the change instead
            }
        };
    }

    // Watches the image the locator picks now and tells the host each time its address changes,
    // whatever changes it: the page's script setting src, or replacing the image or the whole
    // body (the image is looked up again). Engines with MutationObserver watch the image's
    // document; old engines and document modes have the image's propertychange event instead;
    // with neither the host must look by itself. Answers the image's state as getImageState,
    // with the way it watches: 'mutation', 'propertychange' or 'none'.
    function watchImage(locator, kind) {
        var documents = state.documents;
        var el = find(locator, documents, imageCandidates(documents));
        var image = getImageState(locator);
        if (!el) {
            image.watching = 'none';
            return image;
        }
        // One watch at a time: a second call replaces the first.
        if (state.stopWatching) state.stopWatching();
        state.stopWatching = null;
        var tell = teller(kind);
        var last = readField(el, 'src');
        function lookAgain() {
            var now = find(locator, documents, imageCandidates(documents));
            var src = now ? readField(now, 'src') : '';
            if (src === last) return;
            last = src;
            tell();
        }
        var doc = el.ownerDocument;
        if (window.MutationObserver && doc.documentElement) {
            var observer = new window.MutationObserver(lookAgain);
            observer.observe(doc.documentElement, { attributes: true, attributeFilter: ['src'], childList: true, subtree: true });
            state.stopWatching = function () { observer.disconnect(); };
            image.watching = 'mutation';
        } else if (el.attachEvent) {
            var changed = function () {
                var event = doc.parentWindow ? doc.parentWindow.event : window.event;
                if (!event || event.propertyName === 'src') lookAgain();
            };
            el.attachEvent('onpropertychange', changed);
            state.stopWatching = function () { el.detachEvent('onpropertychange', changed); };
            image.watching = 'propertychange';
        } else {
            image.watching = 'none';
        }
        return image;
    }

    try {
        // A call may rebuild the document list first, as an attach does.
        if (call.attach) state.documents = collectDocuments(document);
        switch (call.operation) {
            case 'attach':
                state.documents = collectDocuments(document);
                return state.documents.length;
            case 'setInputValue':
                return setInputValue(String(call.locator), String(call.text));
            case 'clickImage':
                return clickImage(String(call.locator));
            case 'getImageSrc':
                return getImageSrc(String(call.locator));
            case 'getImageState':
                return getImageState(String(call.locator));
            case 'watchImage':
                return watchImage(String(call.locator), String(call.tell));
            case 'watchImageText':
                // The same as one string, for a caller that reads no object: found and loaded as
                // '1' or '0', the way it watches as its first letter ('m', 'p' or 'n'), then the
                // address.
                var watched = watchImage(String(call.locator), String(call.tell));
                return (watched.found ? '1' : '0') + (watched.loaded ? '1' : '0') +
                    watched.watching.charAt(0) + watched.src;
            case 'getImageStateText':
                // The same as one string, for a caller that reads no object: found and loaded
                // as '1' or '0', then the address.
                var image = getImageState(String(call.locator));
                return (image.found ? '1' : '0') + (image.loaded ? '1' : '0') + image.src;
        }
    } catch (e) {
        // A dead frame or an odd element: the caller gets its empty answer.
    }
    return null;
})
