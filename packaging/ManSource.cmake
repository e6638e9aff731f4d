# Turns cli/USAGE.md into go-md2man's input: its first heading becomes the title block and a
# NAME section.
file(READ ${USAGE} text)
string(REGEX REPLACE "^# archive\\(1\\): ([^\n]*)\n"
	"% ARCHIVE 1\n\n# NAME\n\narchive - \\1\n" text "${text}")
file(WRITE ${OUT} "${text}")
