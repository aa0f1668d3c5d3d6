# Writes OUTPUT, the user guide as a plain text file for Notepad, from INPUT, the
# same guide in Markdown: UTF-8 with a byte order mark (without one, older Notepads
# read it in the ANSI code page), CR LF line ends, and the Markdown marks taken out.
# The guide keeps to what this turns well into text: headings, paragraphs on one
# line each, lists, one picture, inline code, indented command lines, and tables of
# two columns (each row becomes "first：second"; the heading row goes).
#
#   cmake -DINPUT=docs/使用说明.md -DOUTPUT=README.txt -P cmake/user_guide.cmake

file(READ "${INPUT}" text)
# A line feed in front, so that every line starts after one.
set(text "\n${text}")
string(REPLACE "\r\n" "\n" text "${text}")
# The title alone; each section heading with a mark of its own.
string(REGEX REPLACE "\n# ([^\n]*)" "\n\\1" text "${text}")
string(REGEX REPLACE "\n## ([^\n]*)" "\n■ \\1" text "${text}")
string(REGEX REPLACE "\n### ([^\n]*)" "\n□ \\1" text "${text}")
string(REGEX REPLACE "\n\\|[^\n]*\\|\n\\|[-| ]+\\|" "" text "${text}")
string(REGEX REPLACE "\n\\| ([^\n]*) \\| ([^\n]*) \\|" "\n\\1：\\2" text "${text}")
# A picture lies beside the guide in the archive.
string(REGEX REPLACE "!\\[([^]\n]*)\\]\\(([^)\n]*)\\)" "（图：\\1，见同一文件夹中的 \\2）" text "${text}")
string(REGEX REPLACE "\\[([^]\n]*)\\]\\(([^)\n]*)\\)" "\\1" text "${text}")
string(REGEX REPLACE "`([^`\n]*)`" "\\1" text "${text}")
string(REGEX REPLACE "\\*\\*([^*\n]*)\\*\\*" "\\1" text "${text}")
string(REGEX REPLACE "^\n" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")

string(ASCII 239 187 191 byte_order_mark)
file(WRITE "${OUTPUT}" "${byte_order_mark}${text}")
