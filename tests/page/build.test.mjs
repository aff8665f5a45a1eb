// The page's build step: document order, inlining rules, failures, and the C++ source.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { editorPageCppSource } from '../../editor/page/tools/cpp-source.mjs';
import { PageBuildError, inlinePage } from '../../editor/page/tools/inline-page.mjs';
import { editorPage, kEditorPageSource } from './harness/pages.mjs';

const kBuildScript = path.resolve(path.dirname(kEditorPageSource), '../../tools/build-page.mjs');

const workDir = mkdtempSync(path.join(tmpdir(), 'tolves-build-test-'));
after(() => rmSync(workDir, { recursive: true, force: true }));

// A small page in its own folder: files maps names to contents.
function writePage(name, files) {
  const dir = path.join(workDir, name);
  for (const [file, contents] of Object.entries(files)) {
    const target = path.join(dir, file);
    mkdirSync(path.dirname(target), { recursive: true });
    writeFileSync(target, contents);
  }
  return path.join(dir, 'index.html');
}

function page(head, body = '') {
  return `<!DOCTYPE html>\n<html>\n<head>\n${head}\n</head>\n<body>\n${body}\n</body>\n</html>\n`;
}

// The top-level elements of a built document, in order, with their contents.
function elements(html) {
  return [...html.matchAll(/<(script|style)>([\s\S]*?)<\/\1>|<(body)\b/g)]
    .map((m) => ({ tag: m[1] ?? m[3], text: m[2] ?? '' }));
}

describe('editor page document', () => {
  const html = editorPage().bytes.toString('utf8');

  test('holds its thirteen elements in their order, each with its source', () => {
    const found = elements(html);
    assert.deepEqual(found.map((e) => e.tag),
      ['script', 'script', 'script', 'style', 'style', 'style', 'style', 'style', 'body', 'script', 'script', 'script']);
    // Sources inlined as they are, less their source-map comments.
    const verbatim = {
      0: 'iplug2.js', 1: 'icontrols.js', 2: 'jsiPlug/MultiOscilloscope.js',
      4: '../../node_modules/bootstrap-css/dist/css/bootstrap.min.css', 5: 'tarvel-bootstrap5-theme.css',
      7: 'css/knobs.css', 9: '../../node_modules/bootstrap-js/dist/js/bootstrap.bundle.min.js',
      10: 'events.js', 11: 'index.js',
    };
    for (const [index, file] of Object.entries(verbatim)) {
      const source = readFileSync(path.join(path.dirname(kEditorPageSource), file), 'utf8')
        .replace(/^\/\/# sourceMappingURL=.*\n?/m, '').replace(/\/\*# sourceMappingURL=[^*]*\*\//, '');
      assert.equal(found[index].text, `\n${source.trimEnd()}\n`, file);
    }
    assert.match(found[4].text, /Bootstrap {1,2}v5\.3\.0-alpha1/);
    assert.match(found[9].text, /Bootstrap v5\.3\.2/);
    assert.equal(found[3].text.match(/@font-face/g).length, 8);
    assert.match(found[6].text, /\.tolves-brand-logo[\s\S]*url\("data:image\/png;base64,/);
  });

  test('opens with the head the web view expects', () => {
    assert.ok(html.startsWith('<!DOCTYPE html>\n<html lang="en" data-bs-theme="dark">\n<head>\n  <meta charset="UTF-8">'));
    assert.match(html, /<meta name="viewport" content="width=device-width, initial-scale=1.0, viewport-fit=cover">/);
    assert.match(html, /<meta http-equiv="X-UA-Compatible" content="ie=edge">/);
    assert.match(html, /<title>Tarvel Tolves KJ8<\/title>/);
  });

  test('embeds its fonts as TrueType and keeps no reference outside itself', () => {
    assert.equal(html.match(/url\("data:font\/ttf;base64,/g).length, 8);
    assert.equal(html.match(/font-display: swap/g).length, 8);
    assert.doesNotMatch(html, /sourceMappingURL/);
    assert.doesNotMatch(html, /<link\b|<script\s+src=|node_modules|\.ttf"/);
  });

  test('is reproducible', () => {
    assert.deepEqual(inlinePage(kEditorPageSource), editorPage().bytes);
  });
});

describe('inlining', () => {
  test('moves the sheets to the end of the head in reference order and inlines local assets', () => {
    const png = Buffer.from('89504e470d0a1a0a', 'hex');
    const index = writePage('order', {
      'index.html': page(
        '<link rel="stylesheet" href="a.css">\n<script src="s1.js"></script>\n<link rel="stylesheet" href="css/b.css">',
        '<img class="logo" src="img/logo.png" alt="Logo">\n<p>Größe − ½</p>\n<script src="s2.js"></script>'),
      'a.css': '.a { color: red; }\n/*# sourceMappingURL=a.css.map */\n',
      'css/b.css': '.b { background: url("../img/logo.png"); } .c { background: url("data:image/svg+xml,x"); }',
      'img/logo.png': png,
      's1.js': 'var one = 1;\n//# sourceMappingURL=s1.js.map\n',
      's2.js': 'var two = 2;',
    });
    const html = inlinePage(index).toString('utf8');
    const pngUri = `data:image/png;base64,${png.toString('base64')}`;
    assert.deepEqual(elements(html).map((e) => [e.tag, e.text.trim()]), [
      ['script', 'var one = 1;'],
      ['style', '.a { color: red; }'],
      ['style', `.b { background: url("${pngUri}"); } .c { background: url("data:image/svg+xml,x"); }`],
      ['body', ''],
      ['script', 'var two = 2;'],
    ]);
    assert.ok(html.includes(`<img class="logo" src="${pngUri}" alt="Logo">`));
    assert.ok(html.includes('<p>Größe − ½</p>'));
  });

  const failures = [
    ['a script that would end its element early', { 's.js': 'const end = "</SCRIPT>";' }, /<\/script/],
    ['a sheet that would end its element early', { 'a.css': '.x::after { content: "</style>"; }' }, /<\/style/],
    ['a sheet that loads from the network', { 'a.css': '.x { background: url(https://example.invalid/x.png); }' }, /outside itself/],
    ['an asset of no known type', { 'a.css': '.x { background: url(x.gif); }', 'x.gif': 'GIF89a' }, /media type/],
    // References in forms that are not inlined would load from outside the document.
    ['a sheet referenced with its attributes the other way round',
      { 'index.html': page('<link href="a.css" rel="stylesheet">') }, /href="a\.css" is not inlined/],
    ['a deferred script', { 'index.html': page('<script src="s.js" defer></script>') }, /src="s\.js" is not inlined/],
    ['an image in an inline style', { 'index.html': page('', '<div style="background: url(\'img/x.png\')"></div>') },
      /url\(img\/x\.png\) is not inlined/],
    ['an icon from the network', { 'index.html': page('<link rel=icon href=https://example.invalid/i.png>') },
      /href="https:\/\/example\.invalid\/i\.png" is not inlined/],
    ['an image without quotes', { 'index.html': page('', '<img alt=x src=x.png>') }, /src="x\.png" is not inlined/],
    ['an imported sheet', { 'a.css': '@import "b.css";' }, /@import "b\.css" cannot be inlined/],
  ];
  for (const [name, files, message] of failures) {
    test(`fails on ${name}`, () => {
      const index = writePage(name.replaceAll(' ', '-'), {
        'index.html': page('<link rel="stylesheet" href="a.css">\n<script src="s.js"></script>'),
        'a.css': '', 's.js': '', ...files,
      });
      assert.throws(() => inlinePage(index), (error) => error instanceof PageBuildError && message.test(error.message));
    });
  }

  test('the command reports a failed build and writes nothing', () => {
    const index = writePage('failing-command', {
      'index.html': page('<script src="s.js"></script>'),
      's.js': 'document.write("</script>");',
    });
    const out = path.join(workDir, 'failing-command', 'out.html');
    const result = spawnSync(process.execPath, [kBuildScript, '--input', index, '--html', out], { encoding: 'utf8' });
    assert.equal(result.status, 1);
    assert.match(result.stderr, /<\/script/);
    assert.throws(() => readFileSync(out));
  });
});

describe('C++ source', () => {
  // The string literal pieces of the generated source, joined.
  function storedText(source) {
    const body = source.slice(source.indexOf('editorPage[] ='), source.indexOf(';', source.indexOf('editorPage[] =')));
    return [...body.matchAll(/"([^"]*)"/g)].map((m) => m[1]).join('');
  }

  test('stores the document as one line of padded base64 with its decoded length', () => {
    const bytes = editorPage().bytes;
    const source = editorPageCppSource(bytes);
    const text = storedText(source);
    assert.match(text, /^[A-Za-z0-9+/]+={0,2}$/);
    assert.deepEqual(Buffer.from(text, 'base64'), bytes);
    assert.match(source, new RegExp(`const std::size_t editorPageSize = ${bytes.length};`));
  });

  test('the command writes the same page and source on every run', () => {
    const outputs = ['first', 'second'].map((run) => {
      const html = path.join(workDir, run, 'editorPage.html');
      const cpp = path.join(workDir, run, 'EditorPageData.cpp');
      const result = spawnSync(process.execPath, [kBuildScript, '--html', html, '--cpp', cpp], { encoding: 'utf8' });
      assert.equal(result.status, 0, result.stderr);
      return [readFileSync(html), readFileSync(cpp)];
    });
    assert.deepEqual(outputs[0], outputs[1]);
    assert.deepEqual(outputs[0][0], editorPage().bytes);
    assert.equal(outputs[0][1].toString('utf8'), editorPageCppSource(editorPage().bytes));
  });
});

describe('Node version check', () => {
  const kCheckScript = path.resolve(path.dirname(kBuildScript), 'check-node.mjs');

  test('stops an older Node with one line naming both versions, and passes the oldest supported', () => {
    const packageFile = path.join(workDir, 'engines', 'package.json');
    mkdirSync(path.dirname(packageFile), { recursive: true });
    const oneAbove = Number(process.versions.node.split('.')[0]) + 1;
    writeFileSync(packageFile, JSON.stringify({ engines: { node: `>=${oneAbove}` } }));
    const refused = spawnSync(process.execPath, [kCheckScript, packageFile], { encoding: 'utf8' });
    assert.equal(refused.status, 1);
    assert.equal(refused.stderr.trim().split('\n').length, 1);
    assert.match(refused.stderr, new RegExp(`Node ${oneAbove} or newer is needed.*Node ${process.versions.node}`));

    writeFileSync(packageFile, JSON.stringify({ engines: { node: `>=${oneAbove - 1}` } }));
    const accepted = spawnSync(process.execPath, [kCheckScript, packageFile], { encoding: 'utf8' });
    assert.equal(accepted.status, 0, accepted.stderr);
  });

  test('every locked package, the browser driver among them, runs on Node 18', () => {
    for (const dir of [path.resolve(path.dirname(kBuildScript), '..'), process.cwd()]) {
      const lock = JSON.parse(readFileSync(path.join(dir, 'package-lock.json'), 'utf8'));
      for (const [name, entry] of Object.entries(lock.packages)) {
        const wanted = entry.engines?.node;
        if (!wanted) continue;
        const floor = /^>=\s*(\d+)/.exec(wanted);
        assert.ok(floor && Number(floor[1]) <= 18, `${dir}: ${name || 'the package'} needs Node ${wanted}`);
      }
    }
  });
});
