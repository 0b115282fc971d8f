# SPDX-License-Identifier: GPL-3.0-or-later
# The core's layers, lowest first. Each folder of src/ is one library target
# (korvant_<folder>) that links only the layer right under it, so a layer sees
# the layers below it and none above. The fuzz harnesses build the same
# folders (fuzz/CMakeLists.txt).
#
#   common     text helpers, message boxes, wait cursor, the platform files
#   settings   the settings globals and KORVANT.ini, the installed layout
#   logdata    log data files, the work log's file layer, the prefix table
#   totalizer  the first half of a run: the work log of contest QSOs
#   reports    the scoring pass and the four reports
#   run        a whole run: the totalizer's half, then the scoring pass
#   formats    foreign log formats (ADIF, Cabrillo): readers and writers
#   cli        the command-line run: options, flow, presenter
#   check      the contest committee's log check (korvant-check, and the
#              window's Check entries)
#
# Above the core: ui (Qt Widgets) and app (the programs' main functions).
set(KORVANT_CORE_LAYERS common settings logdata totalizer reports run formats cli check)
set(KORVANT_ALL_LAYERS ${KORVANT_CORE_LAYERS} ui app)
