// The page driver's script runs in every engine the program meets, down to the browser control
// in an old document mode: ES3 syntax and the old DOM only. This gate parses the script as ES3
// and refuses what those engines lack. Usage: node driver_script_gate.js <script>
// Prints one line per breach and exits 1 when there is any.
'use strict';

const fs = require('fs');

// Debian's node finds its packages by itself; another node is shown where they live.
function load(name) {
    try {
        return require(name);
    } catch (e) {
        return require('/usr/share/nodejs/' + name);
    }
}
const acorn = load('acorn');
const walk = load('acorn-walk');

// Properties that old engines or old document modes do not have, with what to use instead.
const MISSING_PROPERTIES = {
    forEach: 'ES5; use a for loop',
    map: 'ES5; use a for loop',
    filter: 'ES5; use a for loop',
    reduce: 'ES5; use a for loop',
    some: 'ES5; use a for loop',
    every: 'ES5; use a for loop',
    trim: 'ES5; use a regular expression',
    bind: 'ES5; use a closure',
    isArray: 'ES5',
    keys: 'ES5 (Object.keys); use for-in',
    create: 'ES5 (Object.create)',
    defineProperty: 'ES5',
    textContent: 'not in old document modes; use innerText or the nodes',
    querySelector: 'not in quirks and IE7 document modes; use getElementsByTagName',
    querySelectorAll: 'not in quirks and IE7 document modes; use getElementsByTagName',
};
const MISSING_GLOBALS = { JSON: 'not in quirks and IE7 document modes; the call arrives as an object literal' };
// indexOf on arrays is ES5; on strings it is ES3. Only a receiver that is plainly a string may
// use it: a String(...) call or a string literal.
const STRING_ONLY_METHODS = ['indexOf', 'lastIndexOf'];

function propertyName(node) {
    if (!node.computed && node.property.type === 'Identifier') return node.property.name;
    if (node.computed && node.property.type === 'Literal') return String(node.property.value);
    return null;
}

function plainlyString(node) {
    if (node.type === 'Literal') return typeof node.value === 'string';
    return node.type === 'CallExpression' && node.callee.type === 'Identifier' && node.callee.name === 'String';
}

// The innermost function around a node (the ancestors' last function), or the program.
function enclosingFunction(ancestors) {
    for (let i = ancestors.length - 2; i >= 0; i--) {
        const type = ancestors[i].type;
        if (type === 'FunctionExpression' || type === 'FunctionDeclaration') return ancestors[i];
    }
    return ancestors[0];
}

function mentions(node, name) {
    let found = false;
    walk.full(node, (inner) => {
        if (inner.type === 'Identifier' && inner.name === name) found = true;
    });
    return found;
}

function check(path) {
    const source = fs.readFileSync(path, 'latin1');
    const breaches = [];
    const nonAscii = source.search(/[^\x00-\x7f]/);
    if (nonAscii >= 0) breaches.push(`offset ${nonAscii}: a character beyond ASCII (the script is handed over as ASCII)`);
    let program;
    try {
        program = acorn.parse(source, { ecmaVersion: 3, locations: true });
    } catch (e) {
        return breaches.concat([`not ES3: ${e.message}`]);
    }
    const at = (node) => `line ${node.loc.start.line}`;
    walk.fullAncestor(program, (node, ancestors) => {
        if (node.type === 'Identifier' && MISSING_GLOBALS[node.name]) {
            const parent = ancestors[ancestors.length - 2];
            const isPropertyName = parent && parent.type === 'MemberExpression' && parent.property === node && !parent.computed;
            if (!isPropertyName) breaches.push(`${at(node)}: ${node.name}: ${MISSING_GLOBALS[node.name]}`);
        }
        if (node.type !== 'MemberExpression') return;
        const name = propertyName(node);
        if (name === null) return;
        if (Object.prototype.hasOwnProperty.call(MISSING_PROPERTIES, name))
            breaches.push(`${at(node)}: ${name}: ${MISSING_PROPERTIES[name]}`);
        if (STRING_ONLY_METHODS.includes(name) && !plainlyString(node.object))
            breaches.push(`${at(node)}: ${name} on what may be an array (ES5); write String(x).${name}`);
        if (name === 'addEventListener' && !mentions(enclosingFunction(ancestors), 'attachEvent'))
            breaches.push(`${at(node)}: addEventListener without the attachEvent fallback in the same function`);
    });
    return breaches;
}

const path = process.argv[2];
if (!path) {
    console.error('usage: node driver_script_gate.js <script>');
    process.exit(2);
}
const breaches = check(path);
for (const breach of breaches) console.log(`${path}: ${breach}`);
process.exit(breaches.length === 0 ? 0 : 1);
