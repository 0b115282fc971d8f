// SPDX-License-Identifier: GPL-3.0-or-later
// The summary sheet: the cover page of a contest entry.
#include "common/TextUtil.h"
#include "reports/ReportFile.h"
#include "reports/Reports.h"
#include "settings/Settings.h"

// Writes the summary sheet as one fixed run of text blocks, from the title down to the signature
// name. The station's details come from SysSet, while the table and the final score come from the
// totals already held in contest, so the scoring pass has to be done first. The blocks appear in
// the file in the order of the Print calls.
bool WriteSummary(const CContest& contest, CReportFile& f) {
    if (!f.Create(contest.ReportPath[ReportSummary]))
        return false;

    f.Print("\n%04u BELKO RTTY CONTEST SUMMARY SHEET\n\n", unsigned(SysSet.Year));
    f.Print("[Callsign]-------------------------------------------------\n");
    // Settings texts are passed as arguments and never as the format, so a percent sign in one is
    // printed as it stands.
    f.Print("%s\n\n", SysSet.Call.c_str());
    f.Print("[Continent]------------------------------------------------\n");
    f.Print("%s\n\n", SysSet.Continent.c_str());
    f.Print("[Entry Class]----------------------------------------------\n");
    f.Print("%s\n\n", SysSet.Class.c_str());
    f.Print("[All Operators callsign for Multi-Op Entry]----------------\n");
    // Nothing is filled in here: the heading is followed by blank lines only, as with the comments
    // block further down.
    f.Print("\n\n");
    f.Print("[AGE (you sent as each contest messsage)]------------------\n");
    f.Print("%s\n\n", SysSet.Age.c_str());
    f.Print("[Score Table]----------------------------------------------\n");
    f.Print("Band        QSO's        Points         Multi\n");
    // The bound is inclusive because the slot after the last band holds the totals, which become
    // the bottom row.
    for (int slot = 0; slot <= ContestBands; ++slot) {
        f.Print("%-5s       ", ScoreRowLabel(slot));
        // The width of 5 is a minimum: a longer number is printed whole and pushes the rest of its
        // row to the right.
        f.Print("%5u         ", contest.BandQsos[slot]);
        f.Print("%5u         ", contest.BandPoints[slot]);
        f.Print("%5u\n", contest.BandMultis[slot]);
    }
    f.Print("\n");
    f.Print("[Final Score ( Total Points x Total Multi )]---------------\n");
    // Index 5 is the total slot, the same numbers as the table's last row.
    f.Print("(%u x %u) = %u\n\n", contest.BandPoints[5], contest.BandMultis[5], contest.Score());
    f.Print("[Station Description]--------------------------------------\n");
    // The description is kept with CR LF between its lines; without the CRs
    // each line ends in a single CR LF on disk.
    f.Print("%s\n\n", DropCarriageReturns(SysSet.Equipments.c_str()).c_str());
    f.Print("[Comments(English)]----------------------------------------\n");
    f.Print("\n\n");
    f.Print("[E-mail Address]-------------------------------------------\n");
    f.Print("%s\n\n", SysSet.Mail.c_str());
    f.Print("-----------------------------------------------------------\n");
    f.Print("I have observed all competition rules as well as all regulations\n");
    f.Print("established for amateur radio in my country. My report is correct\n");
    f.Print("and true to the best of my knowledge. I agree to be bound by the\n");
    f.Print("decisions of the awards committee of BELKO RTTY Contest.\n\n");
    f.Print("[Full Name]------------------------------------------------\n");
    f.Print("%s\n", SysSet.Name.c_str());
    // The results of the Print calls are not looked at here, so the caller learns only what Finish
    // returns.
    return f.Finish();
}
