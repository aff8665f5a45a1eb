// Inlines a page's scripts, style sheets, fonts and images into one self-contained document.
//
// Each <script src="..."></script> becomes a script element holding the file's text, where it
// stands. The <link rel="stylesheet" href="..."> references become style elements that stand
// together at the end of the head, in the order of the references. Local files referenced by
// url(...) in a sheet and by an image's src become base64 data URIs. Source-map comments are
// dropped. Whatever reference is left in the finished document outside its scripts (a src, href
// or url() in another form, an @import) fails the build: the page may load nothing.

import { readFileSync } from 'node:fs';
import path from 'node:path';

const kStyleReference = /^[ \t]*<link\s+rel="stylesheet"\s+href="([^"]+)"\s*\/?>[ \t]*\r?\n?/gm;
const kScriptReference = /<script\s+src="([^"]+)"\s*><\/script>/g;
const kImageSource = /(<img\b[^>]*?\ssrc=")([^"]+)(")/g;
const kCssUrl = /url\(\s*(["']?)([^"')]+)\1\s*\)/g;
const kScriptSourceMap = /^[ \t]*\/\/[#@]\s*sourceMappingURL=.*(?:\r?\n)?/gm;
const kStyleSourceMap = /\/\*[#@]\s*sourceMappingURL=[^*]*\*\//g;
const kScriptText = /(<script\b[^>]*>)[\s\S]*?(<\/script\s*>)/gi;
const kReferenceAttribute = /\s((?:xlink:)?href|src|srcset|poster)\s*=\s*("[^"]*"|'[^']*'|[^\s>]+)/gi;
const kImport = /@import\b[^;]*/i;
const kHeadEnd = '</head>';
const kMimeTypes = { '.png': 'image/png', '.ttf': 'font/ttf' };

export class PageBuildError extends Error {}

// References that the document keeps as they are: data URIs and in-page fragments.
function isEmbedded(reference) {
  return /^data:/i.test(reference) || reference.startsWith('#');
}

function localFile(baseDir, reference) {
  if (/^[a-z][a-z0-9+.-]*:|^\/\//i.test(reference)) {
    throw new PageBuildError(`${reference}: the page may load nothing from outside itself`);
  }
  return path.resolve(baseDir, decodeURI(reference));
}

function dataUri(file) {
  const mime = kMimeTypes[path.extname(file).toLowerCase()];
  if (!mime) throw new PageBuildError(`${file}: no known media type to embed it as`);
  return `data:${mime};base64,${readFileSync(file).toString('base64')}`;
}

function inlineScript(file) {
  const text = readFileSync(file, 'utf8').replace(kScriptSourceMap, '');
  if (/<\/script/i.test(text)) {
    throw new PageBuildError(`${file}: holds "</script", which would end its script element early`);
  }
  return `<script>\n${text.trimEnd()}\n</script>`;
}

function inlineStyle(file) {
  const sheetDir = path.dirname(file);
  const text = readFileSync(file, 'utf8')
    .replace(kStyleSourceMap, '')
    .replace(kCssUrl, (match, _quote, reference) =>
      isEmbedded(reference) ? match : `url("${dataUri(localFile(sheetDir, reference))}")`);
  if (/<\/style/i.test(text)) {
    throw new PageBuildError(`${file}: holds "</style", which would end its style element early`);
  }
  return `<style>\n${text.trimEnd()}\n</style>\n`;
}

// Fails on any reference that the finished document would load, outside the scripts' own text.
function assertSelfContained(html, htmlFile) {
  const markup = html.replace(kScriptText, '$1$2');
  for (const match of markup.matchAll(kReferenceAttribute)) {
    const reference = match[2].replace(/^["']|["']$/g, '').trim();
    if (!isEmbedded(reference)) {
      throw new PageBuildError(`${htmlFile}: ${match[1]}="${reference}" is not inlined; the page may load nothing from outside itself`);
    }
  }
  for (const match of markup.matchAll(kCssUrl)) {
    if (!isEmbedded(match[2].trim())) {
      throw new PageBuildError(`${htmlFile}: url(${match[2]}) is not inlined; the page may load nothing from outside itself`);
    }
  }
  const imported = kImport.exec(markup);
  if (imported) throw new PageBuildError(`${htmlFile}: ${imported[0]} cannot be inlined`);
}

// The self-contained document for the page at htmlFile, as UTF-8 bytes.
export function inlinePage(htmlFile) {
  const pageDir = path.dirname(htmlFile);
  const styles = [];
  let html = readFileSync(htmlFile, 'utf8')
    .replace(kStyleReference, (_match, href) => {
      styles.push(inlineStyle(localFile(pageDir, href)));
      return '';
    })
    .replace(kImageSource, (match, open, source, close) =>
      isEmbedded(source) ? match : open + dataUri(localFile(pageDir, source)) + close)
    .replace(kScriptReference, (_match, source) => inlineScript(localFile(pageDir, source)));
  const headEnd = html.indexOf(kHeadEnd);
  if (headEnd < 0) throw new PageBuildError(`${htmlFile}: no ${kHeadEnd} to place the style sheets before`);
  html = html.slice(0, headEnd) + styles.join('') + html.slice(headEnd);
  assertSelfContained(html, htmlFile);
  return Buffer.from(html, 'utf8');
}
