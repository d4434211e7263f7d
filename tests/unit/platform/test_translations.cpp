/*
 * Compares the texts Qt gives its own buttons before and after the Spanish catalogs are installed.
 * Widgets are built anew after the call and read then, and a direct lookup and the default locale
 * are checked last.
 */
#include "platform/application.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The standard buttons and dialogs come out in Spanish once Qt's own catalogs are in.
TEST(SpanishTranslations, StandardButtonsSpeakSpanish) {
    int argc = 1;
    // QApplication keeps referring to argc and argv, so these locals are declared before it and
    // outlive it.
    char name[] = "unit_platform";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QDialogButtonBox before(QDialogButtonBox::Cancel);
    // Proves the text starts in English; otherwise a Spanish system could pass the checks below
    // without the call.
    ASSERT_EQ(before.button(QDialogButtonBox::Cancel)->text().remove('&'), "Cancel");

    platform::InstallSpanishTranslations(app);
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Cancelar");
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove('&'), QString::fromUtf8("Sí"));
    QMessageBox message(QMessageBox::Question, "Belvane Club", "?", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(message.button(QMessageBox::No)->text().remove('&'), "No");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), "Abrir");
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);
}

} // namespace
