// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AboutDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <regex>

#include "logdata/Country.h"
#include "settings/Settings.h"
#include "ui/PrefixUpdate.h"
#include "ui/QtFrontEnd.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the About box: the constructor lays out a rich-text label above an OK button, and Execute
// fills the label and runs the box modally. Wording is chosen from Language on each Execute, so a
// changed language shows the next time the box is run. Paths and table descriptions pass through
// Escaped before they join the HTML.
constexpr int FontHeight = 15;

// The label is set to rich text, so an unescaped '<' or '&' in a folder name would be read as
// markup.
QString Escaped(const std::string& bytes) {
    return FromPath(bytes).toHtmlEscaped();
}

// Where the table came from, as its head says it in English ("cty.dat (dated
// 2023-05-03), version entry: VER20230503"), in the window's language.
std::string SourceText(const std::string& source, bool english) {
    // Compiled once, on the first call. With the window in Japanese, "cty.dat (dated 2023-05-03),
    // version entry: none" becomes "cty.dat (日付 2023-05-03, バージョン: なし)".
    static const std::regex head(R"((.*) \(dated (.*)\), version entry: (.*))");
    std::smatch m;
    // The whole text must have this form; any other wording is returned unchanged, in whatever
    // language it is.
    if (english || !std::regex_match(source, m, head))
        return source;
    auto word = [](const std::string& text) -> std::string {
        return text == "unknown" ? "不明" : text == "none" ? "なし" : text;
    };
    return m[1].str() + " (日付 " + word(m[2].str()) + ", バージョン: " + word(m[3].str()) + ")";
}

} // namespace

TAboutDlg::TAboutDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(u"AboutDlg"_s);
    auto* layout = new QVBoxLayout(this);
    Label = new QLabel(this);
    Label->setObjectName(u"Label"_s);
    Label->setTextFormat(Qt::RichText);
    Label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label->setWordWrap(true);
    layout->addWidget(Label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(460);
}

int TAboutDlg::Execute() {
    const bool english = Language != 0;
    // Set before adjustSize below, which measures the text in this font.
    setFont(ProportionalFont(english ? 1 : 0, FontHeight));
    setWindowTitle(english ? u"About KORVANT"_s : u"KORVANTについて"_s);
    const PREFIXTABLEINFO table = DescribePrefixTable();
    QString text = u"<p><b>KORVANT Ver "_s + QLatin1StringView(KORVANT_VERSION) + u"</b><br>"_s +
                   (english ? u"Totals an entry in the BELKO RTTY Contest from a NAVRO log."_s
                            : u"NAVROのログからBELKO RTTYコンテストの得点を集計します."_s) +
                   u"</p><p>"_s;
    text += (english ? u"Prefix table: "_s : u"プリフィックステーブル: "_s) + Escaped(table.Path) +
            u"<br>"_s;
    // Without a table only its path and this notice are shown; source, entry count and date are
    // left out.
    if (!table.Exists) {
        text += english ? u"not found: no DXCC entities are recognised."_s
                        : u"見つかりません: DXCCエンティティは判定されません."_s;
    } else {
        if (!table.Source.empty())
            text += (english ? u"made from the country file "_s : u"カントリーファイル "_s) +
                    Escaped(SourceText(table.Source, english)) +
                    (table.Made.empty() ? QString()
                     : english          ? u" on "_s + Escaped(table.Made)
                                        : u" から "_s + Escaped(table.Made) + u" に作成"_s) +
                    u"<br>"_s;
        // The count goes in first and the date last, so a '%' in the date text cannot be taken for
        // a placeholder.
        text += (english ? u"%1 entries, file dated %2, "_s : u"%1エントリ, ファイルの日付 %2, "_s)
                    .arg(DxccTable.GetEntityCount())
                    .arg(Escaped(table.FileDate));
        text += table.UsersOwn
                    ? (english ? u"your own table (Help: Update prefix table)."_s
                               : u"ユーザーのテーブル (ヘルプ: プリフィックステーブルの更新)."_s)
                    : (english ? u"the table delivered with the program."_s
                               : u"プログラム付属のテーブル."_s);
    }
    // Where the files are: the user looks for the reports to send them.
    text += u"</p><p>"_s + (english ? u"Reports: "_s : u"レポート: "_s) +
            Escaped(ReportFolderPath()) + u"<br>"_s + (english ? u"Settings: "_s : u"設定: "_s) +
            Escaped(SettingsPath()) + u"<br>"_s + (english ? u"Work log: "_s : u"作業ログ: "_s) +
            Escaped(ProgramFolder);
    text += u"</p><p>"_s +
            (english ? u"Licence: GNU General Public License, version 3 or later "
                       u"(GPL-3.0-or-later). Copyright 2026 The KORVANT developers."_s
                     : u"ライセンス: GNU General Public License, version 3 or later "
                       u"(GPL-3.0-or-later). Copyright 2026 The KORVANT developers."_s) +
            u"</p>"_s;
    Label->setText(text);
    // Fits the box to the text just set, within the minimum width; a second Execute may bring
    // longer or shorter text.
    adjustSize();
    return exec();
}

// Returns the HTML as set, tags and escapes included; empty until Execute has filled the label.
QString TAboutDlg::Text() const {
    return Label->text();
}
