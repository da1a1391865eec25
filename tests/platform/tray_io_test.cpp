// The real tray's menu and tooltip, the real file dialogs driven as a user
// would, and the link opener's scheme check.

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/file_picker.h"
#include "platform/tray.h"
#include "support/fake_url_opener.h"
#include "support/log_capture.h"
#include "support/run_task.h"

using namespace corvanta;
using platform::TrayMenuItem;

TEST(QtTray, TitleIsTheTooltipsSecondLineAndTheMenuRunsItsItems)
{
    platform::QtTray tray;
    tray.setToolTip(QStringLiteral("Orvinex"));
    EXPECT_EQ(tray.shownToolTip(), QStringLiteral("Orvinex"));
    // The title is joined to the tooltip by one line break, with its own blanks and line break
    // kept. An empty title takes the joining break away as well, which leaves the tooltip as it
    // was first set.
    tray.setTitle(QStringLiteral("12 KB/s \n 3 MB/s"));
    EXPECT_EQ(tray.shownToolTip(), QStringLiteral("Orvinex\n12 KB/s \n 3 MB/s"));
    tray.setTitle(QString());
    EXPECT_EQ(tray.shownToolTip(), QStringLiteral("Orvinex"));

    int shown = 0;
    bool ticked = false;
    // The checkbox's action replaces the very menu it was triggered from, so the tray has to cope
    // with setContextMenu being called while one of its own actions is being handled.
    tray.setContextMenu({TrayMenuItem::normal(QStringLiteral("Show"), [&] { ++shown; }),
                         TrayMenuItem::separator(),
                         TrayMenuItem::checkbox(QStringLiteral("TUN"), false, [&] {
                             ticked = true;
                             // An action that rebuilds the menu at once.
                             tray.setContextMenu({TrayMenuItem::checkbox(QStringLiteral("TUN"), true, {})});
                         })});
    // These pointers belong to the first menu and are read again after both triggers, so that menu
    // has to stay alive until trigger() has returned.
    const QList<QAction*> actions = tray.menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_TRUE(actions[2]->isCheckable());
    actions[0]->trigger();
    actions[2]->trigger();
    // Qt flips a checkable action by itself on trigger(). Finding it unticked means the tray put
    // it back to the state it was given.
    EXPECT_FALSE(actions[2]->isChecked()) << "the tick waits for the rebuilt menu";
    ASSERT_TRUE(test::processEventsUntil([&] { return shown == 1 && ticked; }));
    ASSERT_EQ(tray.menu()->actions().size(), 1);
    EXPECT_TRUE(tray.menu()->actions()[0]->isChecked());
    // The first menu had three entries, and the rebuilt one carries on from there instead of
    // starting over.
    EXPECT_EQ(tray.menuItems()[0].id, 4) << "ids keep counting across menus";
}

namespace {

// A path without a value is the answer of a cancelled dialog, so done is what tells cancelled from
// still open.
struct Chosen {
    bool done = false;
    std::optional<QString> path;
};

// Starts the task without waiting for it and returns the place where its answer will appear. The
// result is shared between the caller and the coroutine, so it stays valid whichever of them ends
// first.
std::shared_ptr<Chosen> watch(QCoro::Task<std::optional<QString>> task)
{
    auto out = std::make_shared<Chosen>();
    // Task and result are passed as parameters because a coroutine keeps those in its own frame.
    // Captures would belong to the temporary lambda, which is gone before the dialog is answered.
    [](QCoro::Task<std::optional<QString>> t, std::shared_ptr<Chosen> o) -> QCoro::Task<> {
        o->path = co_await std::move(t);
        o->done = true;
    }(std::move(task), out);
    return out;
}

// Runs the event loop until a file dialog is on screen, and returns null if the wait ends without
// one. The visibility test keeps a dialog that was already answered, but not yet deleted, from
// being found again.
QFileDialog* openDialog()
{
    QFileDialog* found = nullptr;
    test::processEventsUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                found = d;
        }
        return found != nullptr;
    });
    return found;
}

}  // namespace

TEST(QtFilePicker, SaveAndOpenDialogsAnswerWithoutANestedLoop)
{
    QTemporaryDir dir;
    platform::QtFilePicker picker;
    // The test plays the user itself, so saveFile has to give control back while its dialog is
    // open. With a nested loop watch() would not return here.
    auto saved = watch(picker.saveFile({QStringLiteral("Orvinex_2025-03-05.log"), dir.path()}));
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(saved->done) << "open(), not exec(): the call returned to the loop";
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(dir.path()).absolutePath());
    dialog->selectFile(dir.filePath(QStringLiteral("chosen.log")));
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    // reject() is public and needs no such detour.
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(test::processEventsUntil([&] { return saved->done; }));
    EXPECT_EQ(saved->path, std::optional<QString>(dir.filePath(QStringLiteral("chosen.log"))));

    auto opened = watch(picker.openFile({dir.path(), {QStringLiteral("png"), QStringLiteral("jpg")}}));
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Each letter is given in both cases, so png becomes *.[pP][nN][gG] and also matches PNG or
    // Png where matching depends on case. The extensions share one filter entry.
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Files (*.[pP][nN][gG] *.[jJ][pP][gG])")});
    dialog->reject();
    ASSERT_TRUE(test::processEventsUntil([&] { return opened->done; }));
    EXPECT_EQ(opened->path, std::nullopt);
}

TEST(UrlOpener, OnlyHttpAndHttpsLeaveTheApp)
{
    test::FakeUrlOpener opener;
    test::LogCapture warnings;
    struct Case {
        const char* url;
        bool handed;
    };
    for (const Case& k : {Case{"https://example.com/a?b=1", true}, Case{"HTTP://example.com", true},
                          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                          Case{"mailto:a@example.com", false}, Case{"https:///no-host", false}, Case{"", false}}) {
        EXPECT_EQ(platform::urlOpener().openUrl(QUrl(QString::fromLatin1(k.url))), k.handed) << k.url;
    }
    ASSERT_EQ(opener.opened.size(), 2u);
    // Two of the seven addresses are handed on and the other five log one warning apiece, the
    // empty one included. The warnings must not repeat the refused address.
    ASSERT_EQ(warnings.lines.size(), 5u);
    for (const QString& line : warnings.lines)
        EXPECT_FALSE(line.contains(QStringLiteral("passwd")) || line.contains(QStringLiteral("alert"))) << line.toStdString();
}
