// The C++ source that stores the built page: one NUL-terminated line of standard base64.

const kLineLength = 16384;

export function editorPageCppSource(documentBytes) {
  const base64 = documentBytes.toString('base64');
  const lines = [];
  for (let i = 0; i < base64.length; i += kLineLength) lines.push(`    "${base64.slice(i, i + kLineLength)}"`);
  if (lines.length === 0) lines.push('    ""');
  return `// Generated from the editor page's sources by editor/page/tools/build-page.mjs; do not edit.
#include "editor/page/EditorPage.h"

// The text is far longer than the string length that ISO C++ promises; g++ takes it as it is.
#pragma GCC diagnostic ignored "-Woverlength-strings"

const char editorPage[] =
${lines.join('\n')};

const std::size_t editorPageSize = ${documentBytes.length};
`;
}
