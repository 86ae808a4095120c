// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/history/SalesHistory.h"
#include "gui_support/Contrast.h"
#include "gui_support/WaitUntil.h"
#include "platform/appearance/Theme.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "services/history/SalesHistoryService.h"
#include "support/PlainUser.h"
#include "support/TempDir.h"
#include "ui/pages/SalesPage.h"
#include "ui/sales/SalesChart.h"
#include "ui/sales/SalesTableModel.h"

namespace vendlore {
namespace {

using test::WaitUntil;

struct MailReceipt {
    std::string item;
    int quantity;
    std::string price;  // as the mail writes it
    std::string word;   // "Sold" (a sale) or "Placed" (a buy)
    std::string buyer;
    std::string location;
    std::string date;
};

std::string Mail(const std::vector<MailReceipt>& receipts) {
    std::string mail;
    for (const MailReceipt& r : receipts) {
        mail += "Your vendor Details:\n " + r.item + " x" + std::to_string(r.quantity) +
                "\n Price: " + r.price + " gold\n Vendor Location: " + r.location + "\n " + r.word +
                " by: Ann\n Bought by: " + r.buyer + "\n Date: " + r.date + "\n\n";
    }
    return mail;
}

// Three sales and one buy over two mail files; sums worked out by hand below.
void WriteShop(const test::TempDir& mail) {
    mail.Write("a.txt",
               Mail({{"Rope", 3, "1,200", "Sold", "Ben", "Dock", "2024-05-06 10:00:00"},
                     {"Lantern", 1, "300", "Sold", "Cid", "Market", "2024-05-07 11:00:00"}}));
    mail.Write("b.txt",
               Mail({{"Rope", 2, "500", "Placed", "Dee", "Dock", "2024-05-07 12:00:00"},
                     {"Anvil", 1, "50", "Sold", "Ben", "Rope Walk", "2024-05-09 09:00:00"}}));
}

class SalesPageTest : public ::testing::Test {
protected:
    SalesPageTest()
        : preferences_(PreferencesFile{QString::fromStdString(home_.Path("preferences.json"))}) {
        context_.window = &window_;
        context_.preferences = &preferences_;
        context_.showPage = [this](const QString& id) { shownPages_.push_back(id); };
        new QVBoxLayout(&window_);
        window_.resize(900, 600);
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    ~SalesPageTest() override {
        delete page_;
        service_.reset();
    }

    void SetMailFolder() {
        ASSERT_FALSE(
            preferences_.SetString(kMailDirKey, QString::fromStdString("file://" + mail_.path()))
                .has_value());
    }

    void StartService() {
        service_ = std::make_unique<SalesHistoryService>(Database(), preferences_);
        context_.sales = service_.get();
    }

    std::string Database() const { return home_.Path("history/history.sqlite3"); }

    void BuildPage() {
        delete page_;
        page_ = new SalesPage(context_);
        window_.layout()->addWidget(page_);
    }

    // Builds the page over the shop (and any other mail written) and waits until it shows its
    // receipts.
    void ShowShop(int receipts = 4) {
        WriteShop(mail_);
        SetMailFolder();
        StartService();
        BuildPage();
        ASSERT_TRUE(
            WaitUntil([&] { return Table()->model()->rowCount() == receipts && !Scanning(); }));
    }

    template <typename T>
    T* Find(const char* name) const {
        return page_->findChild<T*>(QString::fromLatin1(name));
    }
    QTableView* Table() const { return Find<QTableView>("receiptsTable"); }
    SalesChart* Chart() const { return Find<SalesChart>("salesChart"); }
    QString Summary() const { return Find<QLabel>("salesSummary")->text(); }
    bool Scanning() const { return service_ && service_->scanning(); }
    // The empty state's title when it is shown, else "(content)".
    QString Shown() const {
        auto* title = Find<QLabel>("emptyTitle");
        return title->isVisibleTo(page_) ? title->text() : QStringLiteral("(content)");
    }

    // The cells of a column as shown, loading every row.
    std::vector<QString> Column(int column) {
        QAbstractItemModel* model = Table()->model();
        std::vector<QString> cells;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            EXPECT_TRUE(WaitUntil([&] { return !model->data(index).toString().isEmpty(); }));
            cells.push_back(model->data(index).toString());
        }
        return cells;
    }

    // Types the filter and waits for the page to settle on it.
    void Filter(const QString& text) {
        auto* edit = Find<QLineEdit>("salesFilter");
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    test::TempDir home_{"vendlore-sales"};
    test::TempDir mail_{"vendlore-sales-mail"};
    Preferences preferences_;
    std::unique_ptr<SalesHistoryService> service_;
    PageContext context_;
    QWidget window_;
    SalesPage* page_ = nullptr;
    std::vector<QString> shownPages_;
};

Gold Sum(const std::vector<Gold>& line) {
    Gold sum = 0;
    for (const Gold gold : line) {
        sum += gold;
    }
    return sum;
}

TEST_F(SalesPageTest, FilterNarrowsTableAndSummary) {
    ShowShop();
    struct Row {
        const char* filter;
        QString summary;
        std::vector<QString> items;  // newest first
    };
    const Row rows[] = {
        {"",
         "4 receipts \u2014 2,050 gold in all: 1,550 from sales, 500 on buys",
         {"Anvil", "Rope", "Lantern", "Rope"}},
        // The item, and a location that holds the word.
        {"rope",
         "3 receipts \u2014 1,750 gold in all: 1,250 from sales, 500 on buys",
         {"Anvil", "Rope", "Rope"}},
        {"CID", "1 receipt \u2014 300 gold in all: 300 from sales, 0 on buys", {"Lantern"}},
        {"nobody", "0 receipts \u2014 0 gold in all: 0 from sales, 0 on buys", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filter);
        Filter(QString::fromLatin1(row.filter));
        EXPECT_TRUE(WaitUntil([&] { return Summary() == row.summary; })) << Summary().toStdString();
        EXPECT_EQ(Column(1), row.items);
    }
    // Typed without Return: taken after a pause in typing.
    auto* edit = Find<QLineEdit>("salesFilter");
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("lantern"));
    EXPECT_TRUE(WaitUntil([&] { return Summary().startsWith("1 receipt \u2014 300 gold"); }))
        << Summary().toStdString();
}

TEST_F(SalesPageTest, ChartSumsEqualTheSummary) {
    // A receipt months earlier stretches "everything" past three months: the chart counts weeks.
    mail_.Write("c.txt",
                Mail({{"Nail", 9, "2,000", "Sold", "Eve", "Dock", "2024-01-02 08:00:00"}}));
    ShowShop(5);
    struct Row {
        int orders;  // index in the order type choice
        Gold sold;
        Gold bought;
        const char* step;  // the buys alone span four days
    };
    const Row rows[] = {{0, 3550, 500, "Gold per week"},
                        {1, 3550, 0, "Gold per week"},
                        {2, 0, 500, "Gold per day"}};
    auto* orders = Find<QComboBox>("orderChoice");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.orders);
        orders->setCurrentIndex(row.orders);
        EXPECT_TRUE(WaitUntil([&] {
            return Sum(Chart()->soldLine()) == row.sold && Sum(Chart()->boughtLine()) == row.bought;
        })) << DecimalText(Sum(Chart()->soldLine()))
            << " " << DecimalText(Sum(Chart()->boughtLine()));
        EXPECT_EQ(Chart()->accessibleName(), row.step);
    }
    // May alone is short enough for days: a point for each of its days, the empty ones too.
    orders->setCurrentIndex(0);
    Find<QComboBox>("periodChoice")->setCurrentIndex(5);  // from-to
    Find<QDateEdit>("fromDate")->setDate(QDate(2024, 5, 1));
    Find<QDateEdit>("toDate")->setDate(QDate(2024, 5, 31));
    EXPECT_TRUE(WaitUntil([&] { return Summary().startsWith("4 receipts"); }));
    EXPECT_EQ(Chart()->accessibleName(), "Gold per day");
    EXPECT_EQ(DecimalText(Sum(Chart()->soldLine())), "1550");
    EXPECT_EQ(DecimalText(Sum(Chart()->boughtLine())), "500");
    EXPECT_EQ(Chart()->soldLine().size(), 31u);
}

TEST_F(SalesPageTest, EmptyStatesSayWhatIsMissing) {
    // No folder set and nothing kept: a way to the mail folder page.
    StartService();
    BuildPage();
    EXPECT_TRUE(WaitUntil([&] { return Shown() == "No mail folder yet"; }))
        << Shown().toStdString();
    auto* setFolder = Find<QPushButton>("setFolderButton");
    ASSERT_TRUE(setFolder->isVisibleTo(page_));
    QTest::mouseClick(setFolder, Qt::LeftButton);
    EXPECT_EQ(shownPages_, std::vector<QString>{"settings"});

    // A folder without mail.
    SetMailFolder();
    BuildPage();
    EXPECT_TRUE(WaitUntil([&] { return Shown() == "No receipts yet" && !Scanning(); }))
        << Shown().toStdString();
    EXPECT_FALSE(Find<QPushButton>("setFolderButton")->isVisibleTo(page_));
    EXPECT_FALSE(Find<QLabel>("emptyText")->text().contains("could not be read"));

    // A folder that is not there says so.
    ASSERT_FALSE(
        preferences_.SetString(kMailDirKey, QStringLiteral("file:///no/such/folder")).has_value());
    BuildPage();
    EXPECT_TRUE(WaitUntil([&] {
        return Find<QLabel>("emptyText")->text().contains("could not be read") && !Scanning();
    })) << Find<QLabel>("emptyText")->text().toStdString();

    // Without an archive at all.
    context_.sales = nullptr;
    BuildPage();
    EXPECT_EQ(Shown(), "No sales history");
}

TEST_F(SalesPageTest, ShowsItsReceiptsOnceTheFirstScanEnds) {
    WriteShop(mail_);
    SetMailFolder();
    StartService();
    BuildPage();
    // Connected after the page (and before the scan can end: its end comes through the event
    // loop), so this sees the page as it is right after the scan's end: still reading until the
    // archive has answered, never "no receipts".
    std::vector<QString> atEnd;
    QObject::connect(service_.get(), &SalesHistoryService::scanFinished, page_,
                     [&] { atEnd.push_back(Shown()); });
    EXPECT_TRUE(WaitUntil([&] {
        return Shown() == "(content)" && Table()->model()->rowCount() == 4;
    })) << Shown().toStdString();
    // The content, when the page read some receipts while the scan was still storing others.
    ASSERT_EQ(atEnd.size(), 1u);
    EXPECT_TRUE(atEnd[0] == "Reading your mail\u2026" || atEnd[0] == "(content)")
        << atEnd[0].toStdString();
}

TEST_F(SalesPageTest, ExportWritesTheFileTheArchiveWrites) {
    ShowShop();
    Filter(QStringLiteral("rope"));
    ASSERT_TRUE(WaitUntil([&] { return Table()->model()->rowCount() == 3; }));
    const std::string target = home_.Path("out/rope.csv");
    std::filesystem::create_directories(home_.Path("out"));

    QTest::mouseClick(Find<QPushButton>("exportButton"), Qt::LeftButton);
    QFileDialog* chooser = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        chooser = page_->findChild<QFileDialog*>("exportDialog");
        return chooser != nullptr && chooser->isVisible();
    }));
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    EXPECT_EQ(chooser->acceptMode(), QFileDialog::AcceptSave);
    // Typed into the name entry, as a person does.
    auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(target));
    static_cast<QDialog*>(chooser)->accept();  // as the Save button does
    ASSERT_TRUE(
        WaitUntil([&] { return Find<QLabel>("exportNote")->text().startsWith("Exported to"); }));
    ASSERT_EQ(Find<QLabel>("exportNote")->text(), "Exported to " + QString::fromStdString(target));

    // The same selection, written by the archive itself.
    Result<std::unique_ptr<SalesHistory>> history = SalesHistory::Open(Database());
    ASSERT_TRUE(history) << history.error().text;
    ASSERT_FALSE((*history)->ExportCsv(page_->filter(), home_.Path("out/direct.csv")).has_value());
    const std::string written = home_.Read("out/rope.csv");
    EXPECT_EQ(written, home_.Read("out/direct.csv"));
    EXPECT_EQ(written.find("Lantern"), std::string::npos) << "the filter was not applied";
    EXPECT_NE(written.find("Anvil"), std::string::npos);
}

// An export chosen and confirmed by keyboard gives the focus back to "Export…" once written. It
// never rests on "Forget History…" beside it, where the next Space or Enter would ask to
// delete the history.
TEST_F(SalesPageTest, ExportByKeyboardGivesTheFocusBackToExport) {
    ShowShop();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    auto* exportButton = Find<QPushButton>("exportButton");
    auto* forgetButton = Find<QPushButton>("forgetButton");
    exportButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return exportButton->hasFocus(); }));
    bool landedOnForget = false;
    const QObject watch;  // gone before the flag: the focus changes of the teardown miss it
    QObject::connect(qApp, &QApplication::focusChanged, &watch,
                     [&](QWidget*, QWidget* now) { landedOnForget |= now == forgetButton; });
    const std::string target = home_.Path("keyboard.csv");

    QTest::keyClick(exportButton, Qt::Key_Space);
    QFileDialog* chooser = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        chooser = page_->findChild<QFileDialog*>("exportDialog");
        return chooser != nullptr && chooser->isVisible();
    }));
    auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->selectAll();
    QTest::keyClicks(name, QString::fromStdString(target));
    QTest::keyClick(name, Qt::Key_Return);
    // The window manager's part: the window under a closed dialog is active again.
    ASSERT_TRUE(WaitUntil([&] { return !chooser->isVisible(); }));
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));

    ASSERT_TRUE(
        WaitUntil([&] { return Find<QLabel>("exportNote")->text().startsWith("Exported to"); }));
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_TRUE(WaitUntil([&] { return exportButton->hasFocus(); }))
        << "the focus is on "
        << (QApplication::focusWidget() != nullptr
                ? QApplication::focusWidget()->objectName().toStdString()
                : std::string("nothing"));
    EXPECT_FALSE(landedOnForget);
}

// Forgetting deletes what was kept, and what the mail folder still holds is read again at once.
TEST_F(SalesPageTest, ForgetEmptiesThePageAndReadsTheMailFolderAgain) {
    ShowShop();
    std::filesystem::remove(mail_.Path("b.txt"));  // its receipts stay kept until forgotten
    QTest::mouseClick(Find<QPushButton>("forgetButton"), Qt::LeftButton);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        box = window_.findChild<QMessageBox*>("forgetDialog");
        return box != nullptr && box->isVisible();
    }));
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
    QSignalSpy forgotten(service_.get(), &SalesHistoryService::forgotten);
    QTest::mouseClick(box->findChild<QPushButton*>("confirmForget"), Qt::LeftButton);

    QString saidEmpty;
    EXPECT_TRUE(WaitUntil([&] {
        if (Find<QLabel>("emptyText")->isVisibleTo(page_) && Shown() == "No receipts yet") {
            saidEmpty = Find<QLabel>("emptyText")->text();
        }
        return forgotten.size() == 1 && !Scanning() && Shown() == "(content)" &&
               Table()->model()->rowCount() == 2;
    })) << Shown().toStdString();
    EXPECT_EQ(saidEmpty.toStdString(), "") << "said the folder had no receipts";
    EXPECT_EQ(Column(1), (std::vector<QString>{"Lantern", "Rope"}));
}

TEST_F(SalesPageTest, CancellingForgetKeepsEverything) {
    ShowShop();
    QTest::mouseClick(Find<QPushButton>("forgetButton"), Qt::LeftButton);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        box = window_.findChild<QMessageBox*>("forgetDialog");
        return box != nullptr && box->isVisible();
    }));
    const QPointer<QMessageBox> asked(box);
    QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return asked.isNull() || !asked->isVisible(); }));
    test::ProcessPendingEvents();
    // Forgetting would have begun at the click, with the button held until it is done.
    EXPECT_TRUE(Find<QPushButton>("forgetButton")->isEnabled());
    EXPECT_EQ(Shown(), "(content)");
    EXPECT_TRUE(std::filesystem::exists(Database()));
}

TEST_F(SalesPageTest, AnExportThatCannotBeWrittenSaysWhatToDoWithTheCauseAsDetails) {
    ShowShop();
    const std::string target = home_.Path("missing/out.csv");  // its folder does not exist

    QTest::mouseClick(Find<QPushButton>("exportButton"), Qt::LeftButton);
    QFileDialog* chooser = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        chooser = page_->findChild<QFileDialog*>("exportDialog");
        return chooser != nullptr && chooser->isVisible();
    }));
    chooser->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(target));
    static_cast<QDialog*>(chooser)->accept();
    QMessageBox* error = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        error = window_.findChild<QMessageBox*>("errorDialog");
        return error != nullptr;
    }));

    EXPECT_EQ(error->text().toStdString(), "Could not export to " + target +
                                               ". Choose another file, then press Export\u2026 "
                                               "again.");
    EXPECT_TRUE(error->detailedText().contains(QString::fromStdString(target)))
        << error->detailedText().toStdString();
}

TEST_F(SalesPageTest, SaysSoWhenADamagedArchiveWasMovedAside) {
    home_.Write("history/history.sqlite3", std::string(4096, 'x'));
    ShowShop();
    auto* notice = Find<QLabel>("historyNotice");
    EXPECT_TRUE(WaitUntil([&] { return notice->isVisibleTo(page_); }));
    EXPECT_FALSE(notice->text().isEmpty());
    EXPECT_EQ(notice->textFormat(), Qt::PlainText);
}

// A sound archive that cannot be written shows its receipts, with a banner saying why new mail
// is not added; it is neither moved aside nor rebuilt.
TEST_F(SalesPageTest, ShowsAnArchiveThatCannotBeWrittenWithABanner) {
    WriteShop(mail_);
    {
        Result<std::unique_ptr<SalesHistory>> history = SalesHistory::Open(Database());
        ASSERT_TRUE(history) << history.error().text;
        ASSERT_TRUE((*history)->Scan(mail_.path()));
    }
    mail_.Write("c.txt",
                Mail({{"Nail", 9, "2,000", "Sold", "Eve", "Dock", "2024-05-10 08:00:00"}}));
    std::filesystem::permissions(Database(), std::filesystem::perms(0400));
    const test::PlainUser plain;
    SetMailFolder();
    StartService();
    QSignalSpy finished(service_.get(), &SalesHistoryService::scanFinished);
    BuildPage();
    EXPECT_TRUE(WaitUntil([&] { return finished.size() > 0 && !Scanning(); }));
    EXPECT_TRUE(WaitUntil([&] { return Shown() == "(content)"; })) << Shown().toStdString();
    EXPECT_EQ(Table()->model()->rowCount(), 4) << "the new mail was stored";
    EXPECT_TRUE(Summary().startsWith("4 receipts")) << Summary().toStdString();
    EXPECT_FALSE(Find<QLabel>("historyNotice")->isVisibleTo(page_));

    auto* banner = Find<QLabel>("readOnlyBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisibleTo(page_));
    EXPECT_EQ(banner->text().toStdString(), "New mail cannot be added to the sales history: " +
                                                Database() + " is read-only: Permission denied");
    EXPECT_EQ(banner->textFormat(), Qt::PlainText);
    EXPECT_FALSE(banner->accessibleName().isEmpty());
}

// A second mail folder beside the shop: a saddle sold, nails bought.
void WriteStable(const test::TempDir& mail) {
    mail.Write("s.txt", Mail({{"Saddle", 1, "4,000", "Sold", "Fay", "Gate", "2024-06-01 10:00:00"},
                              {"Nail", 5, "25", "Placed", "Gus", "Gate", "2024-06-02 10:00:00"}}));
}

class SalesPageFolders : public SalesPageTest {
protected:
    void ChooseFolder(const test::TempDir& mail) {
        ASSERT_FALSE(
            preferences_.SetString(kMailDirKey, QString::fromStdString("file://" + mail.path()))
                .has_value());
    }

    bool FolderChoiceShown() const {
        const auto* choice = Find<QWidget>("folderChoice");
        return choice != nullptr && choice->isVisibleTo(page_);
    }

    test::TempDir stable_{"vendlore-sales-stable"};
};

// Two mail folders read into one archive: the page shows the stored folder's receipts, and
// offers every folder's only while another one holds some.
TEST_F(SalesPageFolders, ShowsTheStoredFoldersReceiptsAndAllOnRequest) {
    ShowShop();
    EXPECT_FALSE(FolderChoiceShown()) << "one folder only";
    WriteStable(stable_);
    ChooseFolder(stable_);
    ASSERT_TRUE(WaitUntil([&] {
        return !Scanning() && Shown() == "(content)" && Table()->model()->rowCount() == 2;
    })) << Shown().toStdString();
    EXPECT_TRUE(FolderChoiceShown());
    const struct {
        int choice;  // index in the folder choice
        QString summary;
        std::vector<QString> items;  // newest first
    } rows[] = {
        {1,
         "6 receipts \u2014 6,075 gold in all: 5,550 from sales, 525 on buys",
         {"Nail", "Saddle", "Anvil", "Rope", "Lantern", "Rope"}},
        {0,
         "2 receipts \u2014 4,025 gold in all: 4,000 from sales, 25 on buys",
         {"Nail", "Saddle"}},
    };
    auto* folders = Find<QComboBox>("folderChoice");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.choice);
        folders->setCurrentIndex(row.choice);
        EXPECT_TRUE(WaitUntil([&] { return Summary() == row.summary; })) << Summary().toStdString();
        EXPECT_EQ(Column(1), row.items);
    }
    EXPECT_EQ(folders->itemText(1), "All folders");
    EXPECT_EQ(folders->accessibleName(), "Mail folder");
}

// While a folder is read for the first time the page says so, whether it is open when the
// folder changes or opened after it: never the old folder's figures, never both together.
TEST_F(SalesPageFolders, SaysANewFolderIsBeingReadInsteadOfShowingOldTotals) {
    const struct {
        const char* name;
        bool pageOpen;
    } ways[] = {{"while the page is open", true}, {"then the page opened", false}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        test::TempDir big{"vendlore-sales-big"};
        for (int k = 0; k < 60; ++k) {
            const std::string second = std::to_string(10 + k).substr(0, 2);
            big.Write("m" + std::to_string(k) + ".txt",
                      Mail({{"Cloak", 1, "10", "Sold", "Hal", "Gate",
                             "2024-07-01 1" + std::to_string(k / 30) + ":00:" + second}}));
        }
        ShowShop();
        // What the page shows: its empty state's title, its summary or nothing (the page is
        // blank until the archive first answers).
        std::vector<QString> whileReading;
        const auto note = [&] {
            whileReading.push_back(Find<QLabel>("salesSummary")->isVisibleTo(page_)
                                       ? "summary " + Summary()
                                   : Shown() == "(content)" ? QStringLiteral("blank")
                                                            : Shown());
        };
        QObject::connect(service_.get(), &SalesHistoryService::scanStarted, &window_, note);
        QObject::connect(service_.get(), &SalesHistoryService::scanProgress, &window_, note);
        QObject::connect(service_.get(), &SalesHistoryService::scanFinished, &window_, note);
        if (way.pageOpen) {
            ChooseFolder(big);
        } else {
            delete page_;
            page_ = nullptr;
            ChooseFolder(big);
            BuildPage();
        }
        ASSERT_TRUE(WaitUntil([&] {
            return !Scanning() && Shown() == "(content)" && Table()->model()->rowCount() == 60;
        })) << Shown().toStdString();
        EXPECT_EQ(Summary(), "60 receipts \u2014 600 gold in all: 600 from sales, 0 on buys");
        ASSERT_FALSE(whileReading.empty());
        for (const QString& seen : whileReading) {
            EXPECT_TRUE(seen == "Reading your mail\u2026" || seen == "blank") << seen.toStdString();
        }
        EXPECT_EQ(whileReading.back(), "Reading your mail\u2026") << "when the reading ended";
        QObject::disconnect(service_.get(), nullptr, &window_, nullptr);
        delete page_;
        page_ = nullptr;
        service_.reset();
        std::filesystem::remove(Database());
    }
}

// The period stays chosen when the page is left and across a restart; the order type and the
// folder choice while the client runs.
TEST_F(SalesPageFolders, KeepsThePeriodAcrossStartsAndTheOrdersWhileRunning) {
    WriteStable(stable_);
    ShowShop();
    ChooseFolder(stable_);
    ASSERT_TRUE(WaitUntil([&] { return !Scanning() && FolderChoiceShown(); }));
    Find<QComboBox>("periodChoice")->setCurrentIndex(5);  // from-to
    Find<QDateEdit>("fromDate")->setDate(QDate(2024, 5, 7));
    Find<QDateEdit>("toDate")->setDate(QDate(2024, 6, 1));
    Find<QComboBox>("orderChoice")->setCurrentIndex(1);   // sold
    Find<QComboBox>("folderChoice")->setCurrentIndex(1);  // all folders
    const QString chosen = "3 receipts \u2014 4,350 gold in all: 4,350 from sales, 0 on buys";
    ASSERT_TRUE(WaitUntil([&] { return Summary() == chosen; })) << Summary().toStdString();

    BuildPage();  // another page and back
    EXPECT_TRUE(WaitUntil([&] { return Summary() == chosen; })) << Summary().toStdString();
    EXPECT_EQ(Find<QComboBox>("orderChoice")->currentIndex(), 1);
    EXPECT_EQ(Find<QComboBox>("folderChoice")->currentIndex(), 1);

    // A new start: the same preferences file, a new client.
    delete page_;
    page_ = nullptr;
    service_.reset();
    Preferences restarted(PreferencesFile{QString::fromStdString(home_.Path("preferences.json"))});
    SalesHistoryService sales(Database(), restarted);
    PageContext fresh;
    fresh.window = &window_;
    fresh.preferences = &restarted;
    fresh.sales = &sales;
    page_ = new SalesPage(fresh);
    window_.layout()->addWidget(page_);
    EXPECT_TRUE(WaitUntil([&] { return Summary().startsWith("1 receipt"); }))
        << Summary().toStdString();
    EXPECT_EQ(Find<QComboBox>("periodChoice")->currentIndex(), 5);
    EXPECT_TRUE(Find<QWidget>("rangeRow")->isVisibleTo(page_));
    EXPECT_EQ(Find<QDateEdit>("fromDate")->date(), QDate(2024, 5, 7));
    EXPECT_EQ(Find<QDateEdit>("toDate")->date(), QDate(2024, 6, 1));
    EXPECT_EQ(Find<QComboBox>("orderChoice")->currentIndex(), 0);
    EXPECT_EQ(Find<QComboBox>("folderChoice")->currentIndex(), 0);
    EXPECT_EQ(Summary(), "1 receipt \u2014 4,000 gold in all: 4,000 from sales, 0 on buys");
    delete page_;
    page_ = nullptr;
}

// Many receipts: only the blocks looked at are loaded, and every column sorts.
TEST_F(SalesPageTest, LoadsRowsLazilyAndSortsByEveryColumn) {
    std::vector<MailReceipt> many;
    for (int k = 0; k < 1500; ++k) {
        many.push_back(
            {"Item" + std::to_string(k % 37), 1 + k % 5, std::to_string(10 + k),
             k % 3 == 0 ? "Placed" : "Sold", "Buyer" + std::to_string(k % 11), "Dock",
             "2024-05-0" + std::to_string(1 + k % 9) + " 10:00:" + std::to_string(10 + k % 50)});
    }
    mail_.Write("many.txt", Mail(many));
    SetMailFolder();
    StartService();
    BuildPage();
    ASSERT_TRUE(WaitUntil([&] { return Table()->model()->rowCount() == 1500 && !Scanning(); }));
    auto* model = static_cast<SalesTableModel*>(Table()->model());
    EXPECT_LE(model->loadedBlocks(), 2u);

    Table()->scrollToBottom();
    const QModelIndex last = model->index(1499, 3);
    EXPECT_TRUE(WaitUntil([&] { return model->loadedRow(1499) != nullptr; }));
    EXPECT_LE(model->loadedBlocks(), 3u);

    // Sorting by the gold column, both ways: the shown figures are in order.
    Table()->sortByColumn(3, Qt::AscendingOrder);
    EXPECT_TRUE(WaitUntil([&] { return model->data(model->index(0, 3)).toString() == "10"; }));
    Table()->sortByColumn(3, Qt::DescendingOrder);
    EXPECT_TRUE(WaitUntil([&] { return model->data(model->index(0, 3)).toString() == "1,509"; }));
    EXPECT_TRUE(WaitUntil([&] { return model->data(last).toString() == "10"; }));
    // Each other column asks the archive for its own order.
    for (int column = 0; column < model->columnCount(); ++column) {
        SCOPED_TRACE(column);
        Table()->sortByColumn(column, Qt::AscendingOrder);
        EXPECT_EQ(static_cast<int>(model->sortColumn()), column);
        EXPECT_TRUE(WaitUntil([&] { return model->loadedRow(0) != nullptr; }));
    }
}

// Whether some pixel of `image` is exactly `color`.
bool Holds(const QImage& image, const QColor& color) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == color) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(SalesPageTest, ChartFollowsTheThemeWhileShown) {
    ApplyAppearance("light", "blue");
    ShowShop();
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        ApplyAppearance(theme, "blue");
        const QPalette palette = MakePalette(VariantForThemeName(theme), PrimaryColorNamed("blue"));
        EXPECT_TRUE(
            WaitUntil([&] { return Chart()->look().ink == palette.color(QPalette::Text); }));
        // Drawn in it: its background, and the sales line in its own colour.
        const QImage image = Chart()->grab().toImage();
        EXPECT_EQ(image.pixelColor(1, 1), palette.color(QPalette::Base));
        EXPECT_TRUE(Holds(image, Chart()->look().sold));
        EXPECT_GE(test::Contrast(Chart()->look().ink, image.pixelColor(1, 1)), 4.5);
    }
    ApplyAppearance(kSystemDefaultTheme.name, "blue");
}

TEST_F(SalesPageTest, FollowsTheScale) {
    ApplyScale(1.0f);
    ShowShop();
    const int rowAtOne = Table()->verticalHeader()->defaultSectionSize();
    const int columnAtOne = Table()->columnWidth(0);
    const QRect plotAtOne = Chart()->plotRect();
    ApplyScale(1.8f);
    EXPECT_TRUE(WaitUntil([&] {
        return Table()->verticalHeader()->defaultSectionSize() > rowAtOne * 3 / 2 &&
               Table()->columnWidth(0) > columnAtOne * 3 / 2;
    })) << Table()->verticalHeader()->defaultSectionSize()
        << " " << Table()->columnWidth(0);
    EXPECT_EQ(Chart()->font().pointSizeF(), page_->font().pointSizeF());
    // The legend above the plot and the gold labels beside it grow with the text.
    const QRect plot = Chart()->plotRect();
    EXPECT_GT(plot.top(), plotAtOne.top() * 3 / 2) << plotAtOne.top() << " " << plot.top();
    EXPECT_GT(plot.left(), plotAtOne.left() * 3 / 2) << plotAtOne.left() << " " << plot.left();
    ApplyScale(1.0f);
}

// Prices at the 64-bit limit: the sums go past it and every figure stays exact.
TEST_F(SalesPageTest, ShowsExactSumsBeyondTheLimitsOf64Bits) {
    std::vector<MailReceipt> crowns(12, {"Crown", 8, "9,223,372,036,854,775,807", "Sold", "Ben",
                                         "Dock", "2024-05-06 10:00:00"});
    crowns.push_back({"Pebble", 2, "3", "Sold", "Cid", "Dock", "2024-05-07 10:00:00"});
    crowns.push_back({"Pebble", 2, "4", "Placed", "Dee", "Dock", "2024-05-07 11:00:00"});
    mail_.Write("crowns.txt", Mail(crowns));
    SetMailFolder();
    StartService();
    BuildPage();
    ASSERT_TRUE(WaitUntil([&] { return Table()->model()->rowCount() == 14 && !Scanning(); }));
    // 12 times 9,223,372,036,854,775,807 is 110,680,464,442,257,309,684.
    EXPECT_EQ(Summary(),
              "14 receipts \u2014 110,680,464,442,257,309,691 gold in all: "
              "110,680,464,442,257,309,687 from sales, 4 on buys");

    // Most gold first; the averages are gold over quantity, exactly rounded.
    auto* items = Find<QTableView>("topItems")->model();
    ASSERT_TRUE(WaitUntil([&] { return items->rowCount() == 2; }));
    const std::vector<std::vector<QString>> expected = {
        {"Crown", "12", "96", "110,680,464,442,257,309,684", "1,152,921,504,606,846,976"},
        {"Pebble", "2", "4", "7", "1.75"}};
    for (int row = 0; row < 2; ++row) {
        std::vector<QString> cells;
        for (int column = 0; column < items->columnCount(); ++column) {
            cells.push_back(items->data(items->index(row, column)).toString());
        }
        EXPECT_EQ(cells, expected[static_cast<size_t>(row)]);
    }
    auto* buyers = Find<QTableView>("topBuyers")->model();
    ASSERT_TRUE(WaitUntil([&] { return buyers->rowCount() == 3; }));
    EXPECT_EQ(buyers->data(buyers->index(0, 2)).toString(), "110,680,464,442,257,309,684");

    // The chart's line holds the exact sum; the day's tooltip says it.
    EXPECT_EQ(DecimalText(Sum(Chart()->soldLine())), "110680464442257309687");
    const QRect plot = Chart()->plotRect();
    const QString figures = Chart()->figuresAt(QPoint(plot.left() + 1, plot.center().y()));
    EXPECT_EQ(figures, "Monday, May 6 2024\nSales: 110,680,464,442,257,309,684 gold\nBuys: 0 gold");
}

TEST_F(SalesPageTest, ChartShowsTheFiguresUnderThePointer) {
    ShowShop();
    Find<QComboBox>("periodChoice")->setCurrentIndex(5);  // from-to
    Find<QDateEdit>("fromDate")->setDate(QDate(2024, 5, 6));
    Find<QDateEdit>("toDate")->setDate(QDate(2024, 5, 9));
    ASSERT_TRUE(WaitUntil([&] { return Chart()->soldLine().size() == 4; }));
    const QRect plot = Chart()->plotRect();
    const int dayWidth = plot.width() / 4;
    // The second day, May 7: a sale of 300 and a buy of 500.
    const QPoint may7(plot.left() + dayWidth + dayWidth / 2, plot.center().y());
    QHelpEvent help(QEvent::ToolTip, may7, Chart()->mapToGlobal(may7));
    QApplication::sendEvent(Chart(), &help);
    EXPECT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "Tuesday, May 7 2024\nSales: 300 gold\nBuys: 500 gold");
    EXPECT_EQ(Chart()->figuresAt(QPoint(plot.left() - 2, plot.center().y())), "");
    QToolTip::hideText();

    // Said in words for a screen reader, and told again when the selection changes.
    EXPECT_EQ(Chart()->accessibleName(), "Gold per day");
    EXPECT_EQ(Chart()->accessibleDescription(),
              "From May 6 2024 to May 9 2024, per day. Sales: 1,550 gold in all, most on May 6 "
              "2024 with 1,200 gold. Buys: 500 gold in all, most on May 7 2024 with 500 gold.");
    Find<QComboBox>("orderChoice")->setCurrentIndex(2);  // bought alone
    EXPECT_TRUE(WaitUntil([&] { return Chart()->soldLine().empty(); }));
    EXPECT_EQ(Chart()->accessibleDescription(),
              "From May 6 2024 to May 9 2024, per day. Buys: 500 gold in all, most on May 7 2024 "
              "with 500 gold.");
}

// A date label without its year would read the same on both sides of a turn of the year.
TEST(SalesChartLabels, DatesNameTheirYearWhenTheRangeCrossesOne) {
    const struct {
        const char* name;
        QDate first;
        QDate last;
        bool namesYears;
    } rows[] = {
        {"within one year", QDate(2026, 3, 1), QDate(2026, 5, 1), false},
        {"across new year", QDate(2025, 12, 15), QDate(2026, 2, 1), true},
        {"a year to the day", QDate(2025, 12, 16), QDate(2026, 12, 16), true},
        {"over a year", QDate(2024, 12, 1), QDate(2026, 12, 16), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SalesChart chart;
        chart.resize(800, 300);
        chart.setBuckets({{row.first, 5, 0}, {row.last, 7, 0}}, SalesChart::Step::Day, row.first,
                         row.last, true, true);
        const std::vector<TimeTick> ticks = chart.timeTicks().ticks;
        ASSERT_GE(ticks.size(), 2u);
        // The first label of each year names it.
        for (size_t k = 0; k < ticks.size(); ++k) {
            const bool firstOfYear = k == 0 || ticks[k].day.year() != ticks[k - 1].day.year();
            EXPECT_EQ(ticks[k].label.contains(QString::number(ticks[k].day.year())),
                      row.namesYears && firstOfYear)
                << ticks[k].label.toStdString();
        }
    }
}

}  // namespace
}  // namespace vendlore
