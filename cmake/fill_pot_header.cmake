# SPDX-License-Identifier: MIT
# Fills in the comment lines that xgettext leaves as a template at the top of
# a message template (po/*.pot), which the target fdpreserve_explain_pot
# writes:
#
#   cmake -DPOT=<file> -DTITLE=<first line> -DHOLDERS=<"YEAR holder"> -DCONTACT=<name <address>> -P fill_pot_header.cmake
file(READ "${POT}" text)
string(REGEX MATCH "^[0-9]+" year "${HOLDERS}")
string(REPLACE "# SOME DESCRIPTIVE TITLE.\n" "# ${TITLE}\n" text "${text}")
string(REGEX REPLACE "# Copyright \\(C\\) YEAR [^\n]*\n" "# Copyright (C) ${HOLDERS}\n" text "${text}")
string(REPLACE "# FIRST AUTHOR <EMAIL@ADDRESS>, YEAR.\n" "# ${CONTACT}, ${year}.\n" text "${text}")
file(WRITE "${POT}" "${text}")
