// Runs in a page's main frame in a world of its own, which the page's
// scripts cannot reach: it tells the browser when a login form is sent (so
// that it may offer to save the login) and when the page holds one (so that
// a saved login may be filled in), and fills the login the browser gives.
// Likewise for the ordinary text fields: what a sent form held is passed on
// to be kept, and the values kept for the page's fields come back as the
// fields' completions.
// A form of a thousand fields or with huge values costs no more than a
// look at its first fields.
(function () {
    'use strict';
    var handlers = window.webkit && window.webkit.messageHandlers;
    var channel = handlers && handlers.tarnelLogins;
    if (!channel) {
        return;
    }
    var kMaxValue = 4096;
    var kMaxInputs = 200;
    var userTypes = ['text', 'email', 'tel', ''];
    // The first password field under `root` and the user name field before it.
    var fieldsOf = function (root) {
        var inputs = root.querySelectorAll('input');
        var user = null;
        for (var i = 0; i < inputs.length && i < kMaxInputs; ++i) {
            var type = (inputs[i].getAttribute('type') || '').toLowerCase();
            if (type === 'password') {
                return {user: user, password: inputs[i]};
            }
            if (userTypes.indexOf(type) >= 0) {
                user = inputs[i];
            }
        }
        return null;
    };
    var kMaxFields = 50;
    var kMaxText = 200;
    var textTypes = ['text', 'search', 'email', 'tel', 'url', ''];
    var off = function (element) {
        return element && (element.getAttribute('autocomplete') || '').toLowerCase() === 'off';
    };
    // The ordinary text fields under `root` that may be remembered, by
    // name: never a password, nor a field (or form) marked autocomplete=off.
    var textFieldsOf = function (root) {
        var inputs = root.querySelectorAll('input');
        var found = [];
        for (var i = 0; i < inputs.length && i < kMaxInputs && found.length < kMaxFields; ++i) {
            var input = inputs[i];
            var type = (input.getAttribute('type') || '').toLowerCase();
            var key = input.name || input.id;
            if (textTypes.indexOf(type) >= 0 && key && key.length <= kMaxText && !off(input) &&
                !off(input.form)) {
                found.push({key: key, input: input});
            }
        }
        return found;
    };
    document.addEventListener('submit', function (event) {
        var form = event.target;
        if (!(form instanceof HTMLFormElement)) {
            return;
        }
        var names = [];
        var values = [];
        textFieldsOf(form).forEach(function (f) {
            var value = f.input.value;
            if (value && value.length <= kMaxText) {
                names.push(f.key);
                values.push(value);
            }
        });
        if (names.length) {
            channel.postMessage({kind: 'fields', names: names, values: values});
        }
        var fields = fieldsOf(form);
        var password = fields && fields.password.value;
        var user = fields && fields.user ? fields.user.value : '';
        if (!password || password.length > kMaxValue || user.length > kMaxValue) {
            return;
        }
        channel.postMessage({kind: 'submitted', user: user, password: password});
    }, true);
    var put = function (input, value) {
        input.value = value;
        input.dispatchEvent(new Event('input', {bubbles: true}));
        input.dispatchEvent(new Event('change', {bubbles: true}));
    };
    // The browser's answer: the site's saved logins. One is filled in; of
    // several, the one whose user name the person types or picks.
    window.tarnelFillLogins = function (users, passwords) {
        var fields = fieldsOf(document);
        if (!fields || !users.length) {
            return;
        }
        if (users.length === 1) {
            if (fields.user) {
                put(fields.user, users[0]);
            }
            put(fields.password, passwords[0]);
            return;
        }
        if (fields.user) {
            fields.user.addEventListener('input', function () {
                var i = users.indexOf(fields.user.value);
                if (i >= 0) {
                    put(fields.password, passwords[i]);
                }
            });
        }
    };
    // The browser's answer: the values kept for some of the page's fields,
    // offered as each field's completions.
    window.tarnelOfferValues = function (names, lists) {
        textFieldsOf(document).forEach(function (f, n) {
            var i = names.indexOf(f.key);
            if (i < 0 || f.input.getAttribute('list')) {
                return;
            }
            var list = document.createElement('datalist');
            list.id = 'tarnel-form-data-' + n;
            lists[i].forEach(function (value) {
                var option = document.createElement('option');
                option.value = value;
                list.appendChild(option);
            });
            document.body.appendChild(list);
            f.input.setAttribute('list', list.id);
        });
    };
    // The script comes with the document's start, so that a form the page
    // sends while it is still being read is seen too; its fields are
    // there once the document has been read.
    var ask = function () {
        if (fieldsOf(document)) {
            channel.postMessage({kind: 'form'});
        }
        var present = textFieldsOf(document).map(function (f) { return f.key; });
        if (present.length) {
            channel.postMessage({kind: 'present', names: present});
        }
    };
    if (document.readyState === 'loading') {
        document.addEventListener('DOMContentLoaded', ask);
    } else {
        ask();
    }
})();
