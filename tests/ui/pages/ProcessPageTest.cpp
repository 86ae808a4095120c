// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/log/LineLogger.h"
#include "gui_support/WaitUntil.h"
#include "platform/appearance/AppearanceSettings.h"
#include "platform/log/LogLocation.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "support/CaptureStderr.h"
#include "support/Fifo.h"
#include "support/TaggedMail.h"
#include "support/TempDir.h"
#include "support/TlsTestServer.h"
#include "ui/appearance/AppearanceEditor.h"
#include "ui/appearance/ColorSwatch.h"
#include "ui/pages/ProcessPage.h"
#include "ui/pages/ShownDialogs.h"
#include "ui/shell/MainWindow.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

using namespace std::chrono_literals;
using test::CannedResponse;
using test::ErrorDialog;
using test::Information;
using test::MailTag;
using test::RecordedRequest;
using test::ShownDialog;
using test::TaggedMail;
using test::TakeDialogs;
using test::WaitUntil;

// Serves as the message of the expected Client-Id and as a part of the log file's path.
constexpr char kAppId[] = "com.example.vendlore";
// A fixed value keeps the expected Client-Id independent of the computer; the log test also
// searches for it.
constexpr char kMachineId[] = "4C4C4544-0042-3510-8050-B4C04F4E3732";
// The spaces are stored as they are, so the tests also cover a folder whose URI is not
// percent-encoded.
constexpr char kMailSubPath[] = "Portalarium/Shroud of the Avatar/DiscardedMail";
// The fallback for a missing ledger. It differs from "{}", which is what a batch over an empty
// folder stores.
constexpr char kAbsent[] = "(absent)";

const ShownDialog kUploaded = Information(
    QStringLiteral("Uploaded"), QStringLiteral("All files have been successfully processed"));

// Lower-case hex HMAC-SHA256, computed apart from the client's own code.
std::string HmacSha256Hex(const std::string& key, const std::string& message) {
    // EVP_MAX_MD_SIZE has room for the digests OpenSSL offers; SHA-256 fills 32 bytes of it and
    // sets `length` to 32, which gives 64 hex digits.
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int k = 0; k < length; ++k) {
        // The high half of the byte comes first: 0x4c gives '4' and then 'c'.
        hex += kDigits[mac[k] >> 4];
        hex += kDigits[mac[k] & 0xf];
    }
    return hex;
}

// The bar and label each time the bar's value changes.
struct ProgressStep {
    std::string percent;
    std::string label;
    // Tells whether the bar was still visible at that change. The reset to 0% after a batch is
    // expected with the bar already hidden.
    bool barShown;

    // Lets the tests compare whole lists of steps with EXPECT_EQ.
    bool operator==(const ProgressStep&) const = default;
};

// GoogleTest finds this function through the argument's namespace and prints a step as {25%,
// "Uploading: a.txt", shown} instead of as raw bytes.
void PrintTo(const ProgressStep& step, std::ostream* out) {
    *out << '{' << step.percent << ", \"" << step.label << "\", "
         << (step.barShown ? "shown" : "hidden") << '}';
}

// A test writes its mails, adjusts context_, calls BuildPage() and Upload(), and then looks at the
// dialogs, the server's requests and the stored ledger. The page is not built by the constructor,
// so that context_ can still be changed before the page takes it.
class ProcessPageTest : public ::testing::Test {
protected:
    ProcessPageTest()
        : mailDir_(home_.Path(std::string("Game Data/") + kMailSubPath)),
          preferences_(PreferencesFile{QString::fromStdString(home_.Path("preferences.json"))}) {
        std::filesystem::create_directories(mailDir_);
        // A data path pasted with a trailing "/" leaves a doubled separator in the stored folder.
        StoreMailDir("file://" + home_.Path("Game Data") + "//" + kMailSubPath);
        // By default each upload is accepted; tests that need a failure replace this answer.
        server_.Respond("/receipts", CannedResponse{});

        // No queue, uploader or last-upload record is handed over, so the page has to manage with
        // what it makes itself.
        context_.window = &window_;
        context_.preferences = &preferences_;
        context_.upload.endpoint = server_.Url("/receipts");
        context_.upload.http.caBundle = server_.caBundle();
        context_.upload.http.timeout = 20s;  // loopback answers at once; only a fault waits
        // Without a pause the batches end at once. The tests about pacing set their own value.
        context_.pacing = 0ms;
        context_.appId = kAppId;
        context_.machineId = [] { return Result<std::string>(std::string(kMachineId)); };
        context_.clientVersion = "v0.6.2";

        new QVBoxLayout(&window_);
        window_.resize(480, 320);
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // ASSERT_FALSE leaves this helper, not the calling test, so after a failed write the test is
    // marked as failed but goes on.
    void StoreMailDir(const std::string& uri) {
        ASSERT_FALSE(preferences_.SetString(kMailDirKey, QString::fromStdString(uri)).has_value());
    }
    // The text is stored as given, which lets a test plant a ledger that is not valid JSON.
    void StoreLedger(const std::string& text) {
        ASSERT_FALSE(preferences_.SetString(kLedgerKey, QString::fromStdString(text)).has_value());
    }

    // Writes a mail into the mail folder; returns its path.
    std::string Mail(const std::string& name, std::string_view postscript = "") {
        // The tag is the name up to its first dot, so "a.txt" gives "a". A postscript makes the
        // file longer, and a changed size is what makes the client treat a mail as new.
        return home_.Write(std::string("Game Data/") + kMailSubPath + "/" + name,
                           TaggedMail(name.substr(0, name.find('.')), postscript));
    }
    void Folder(const std::string& name) {
        std::filesystem::create_directories(mailDir_ + "/" + name);
    }

    // A new page in the window, in place of the previous one.
    ProcessPage* BuildPage() {
        // Pointers a test got from Find() die with the old page and have to be fetched again. On
        // the first call page_ is null and nothing is deleted.
        delete page_;
        page_ = new ProcessPage(context_);
        window_.layout()->addWidget(page_);
        // Shown and laid out now, not on the next loop pass: input is aimed at its buttons.
        page_->show();
        window_.layout()->activate();
        return page_;
    }

    template <typename T>
    T* Find(const char* name) const {
        T* found = page_ == nullptr ? nullptr : page_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Presses "Upload Vendor Data"; the batch has ended when this returns.
    void Upload() { QTest::mouseClick(Find<QPushButton>("uploadButton"), Qt::LeftButton); }

    // valueChanged is emitted when the value differs from the one before, so a step that leaves
    // the bar in place adds no entry. Call this after BuildPage(): the connection belongs to the
    // current page's bar and ends with it.
    void RecordProgress() {
        auto* bar = Find<QProgressBar>("uploadProgress");
        auto* label = Find<QLabel>("uploadStatus");
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [this, bar, label] {
            progress_.push_back(
                {bar->text().toStdString(), label->text().toStdString(), bar->isVisible()});
        });
    }

    // Tags of the mails the server received, in order.
    std::vector<std::string> UploadedTags() const {
        std::vector<std::string> tags;
        for (const RecordedRequest& request : server_.Requests()) {
            tags.push_back(MailTag(request));
        }
        return tags;
    }

    // The ledger as a fresh reader of the preference file finds it.
    std::string StoredLedger() const {
        // A second store reads the file itself, so the result is what reached the disk and not
        // what preferences_ remembers.
        const Preferences reader(PreferencesFile{preferences_.path()});
        return reader.String(kLedgerKey, QString::fromLatin1(kAbsent)).toStdString();
    }

    // Gives an entry such as "/path/a.txt":57, with the size the file has at the time of the call.
    // The file must exist, and a test that rewrites a mail has to call this afterwards.
    static std::string LedgerEntry(const std::string& path) {
        return '"' + path + "\":" + std::to_string(std::filesystem::file_size(path));
    }

    // isHidden() looks at the widget's own state, so the result does not depend on whether the
    // window around it is on screen.
    void ExpectIdle() {
        EXPECT_TRUE(Find<QProgressBar>("uploadProgress")->isHidden());
        EXPECT_TRUE(Find<QLabel>("uploadStatus")->isHidden());
    }

    test::TempDir home_{"vendlore-pages"};
    const std::string mailDir_;  // the folder's clean path, as ledger entries name it
    test::TlsTestServer server_;
    Preferences preferences_;
    // Owns the page. Being declared after the server and the preferences, it is destroyed before
    // them.
    QWidget window_;
    PageContext context_;
    ProcessPage* page_ = nullptr;
    std::vector<ProgressStep> progress_;
};

// b is written before a, so the order of the uploads cannot come from the order of creation.
TEST_F(ProcessPageTest, UploadsMailFilesInNameOrderShowingProgressAndStoresTheLedger) {
    const std::string b = Mail("b.txt");
    // The postscript gives a another size than b, so a ledger with the two sizes swapped would not
    // pass.
    const std::string a = Mail("a.txt", "a longer mail\n");
    // This file and the folder "old" are not uploaded, but they count: together with the two mails
    // they make the maximum of 4, so the first upload moves the bar to 1/4, that is 25%.
    home_.Write(std::string("Game Data/") + kMailSubPath + "/notes.csv", "not a mail\n");
    Folder("old");
    BuildPage();
    RecordProgress();

    Upload();

    EXPECT_EQ(UploadedTags(), (std::vector<std::string>{"a", "b"}));
    // Every entry counts towards the maximum of 4; only uploads move the bar until the end.
    EXPECT_EQ(progress_, (std::vector<ProgressStep>{{"25%", "Uploading: a.txt", true},
                                                    {"50%", "Uploading: b.txt", true},
                                                    {"100%", "Uploading: b.txt", true},
                                                    {"0%", "Uploading: b.txt", false}}));
    EXPECT_EQ(Find<QProgressBar>("uploadProgress")->maximum(), 4);
    ExpectIdle();
    EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{kUploaded});
    EXPECT_EQ(StoredLedger(), "{" + LedgerEntry(a) + "," + LedgerEntry(b) + "}");
    EXPECT_FALSE(std::filesystem::exists(mailDir_ + "/a.csv")) << "no side file unless asked for";
}

// The filter looks at the name alone and minds its case: MAIL.TXT is passed over in silence, while
// the folder x.txt gets through and fails when it is opened.
TEST_F(ProcessPageTest, OnlyLowerCaseTxtEntriesGoToTheFileProcessor) {
    home_.Write(std::string("Game Data/") + kMailSubPath + "/MAIL.TXT", TaggedMail("MAIL", ""));
    Mail("a.txt");
    Folder("x.txt");
    BuildPage();

    Upload();

    EXPECT_EQ(UploadedTags(), std::vector<std::string>{"a"});
    const std::vector<ShownDialog> dialogs = TakeDialogs(window_);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, QStringLiteral("errorDialog"));
    // Only the start of the message is compared; the system's reason follows it.
    const QString expected =
        QString::fromStdString("Failed to open file file://" + mailDir_ + "/x.txt: ");
    EXPECT_TRUE(dialogs[0].text.startsWith(expected)) << dialogs[0].text.toStdString();
    ExpectIdle();
    // Mail a did go up, yet it is not recorded, because the batch did not reach its end.
    EXPECT_EQ(StoredLedger(), kAbsent);
}

TEST_F(ProcessPageTest, UnchangedMailIsSkippedAndAResizedOneUploadedAgain) {
    const std::string a = Mail("a.txt");
    Mail("b.txt");
    BuildPage();
    Upload();
    TakeDialogs(window_);
    // Connected after the first batch, so the steps below belong to the second one alone.
    RecordProgress();

    Upload();

    EXPECT_EQ(UploadedTags(), (std::vector<std::string>{"a", "b"}))
        << "the second batch sent nothing";
    EXPECT_EQ(Find<QLabel>("uploadStatus")->text(), QStringLiteral("Skipping: b.txt"));
    // Skipped mails do not move the bar. With two entries there is no 50% step, just the jump to
    // the end and the reset.
    EXPECT_EQ(progress_, (std::vector<ProgressStep>{{"100%", "Skipping: b.txt", true},
                                                    {"0%", "Skipping: b.txt", false}}));
    EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{kUploaded});

    // The new text changes the size of b, so it no longer matches its ledger entry. a still
    // matches and is skipped, which leaves one more "b" in the list.
    const std::string b = Mail("b.txt", "P.S. now longer\n");
    Upload();

    EXPECT_EQ(UploadedTags(), (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(StoredLedger(), "{" + LedgerEntry(a) + "," + LedgerEntry(b) + "}");
}

// The old ledger names a file that does not exist. Finding it unchanged afterwards shows that the
// failed batch wrote nothing, not even an entry for the mail that did go up.
TEST_F(ProcessPageTest, AFailedUploadStopsTheBatchAndKeepsTheStoredLedger) {
    const std::string oldLedger = R"({"/~gone/z.txt":5})";
    StoreLedger(oldLedger);
    Mail("a.txt");
    Mail("b.txt");
    Mail("c.txt");
    // Failing at the middle mail covers both sides: a has already been accepted, and c must not be
    // tried.
    server_.SetHandler([](const RecordedRequest& request) {
        return MailTag(request) == "b"
                   ? CannedResponse{.status = "500 Internal Server Error", .body = "<b>down</b>"}
                   : CannedResponse{};
    });
    BuildPage();

    Upload();

    EXPECT_EQ(UploadedTags(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(TakeDialogs(window_),
              std::vector<ShownDialog>{ErrorDialog(QStringLiteral(
                  "Bad response from server: : 500 Internal Server Error - <b>down</b>"))});
    ExpectIdle();
    EXPECT_EQ(StoredLedger(), oldLedger);

    server_.SetHandler([](const RecordedRequest&) { return CannedResponse{}; });
    Upload();

    // The first batch adds a and b. The second starts over with a, whose upload was not recorded,
    // and goes on to c.
    EXPECT_EQ(UploadedTags(), (std::vector<std::string>{"a", "b", "a", "b", "c"}));
    EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{kUploaded});
}

TEST_F(ProcessPageTest, TheLogFileGetsTheBatchesLinesAndNoSecret) {
    const std::string logPath =
        home_.Path("state/vendlore/" + std::string(kAppId) + "/vendlore.log");
    Mail("a.txt");
    Mail("b.txt");
    Mail("c.txt");
    std::filesystem::create_directories(mailDir_ + "/c.csv");  // its side file cannot be written
    // The answer to b promises a body and breaks off, which makes reading it fail and ends the
    // first batch.
    server_.SetHandler([](const RecordedRequest& request) {
        return MailTag(request) == "b"
                   ? CannedResponse{.body = std::string(4000, 'x'), .truncateBody = true}
                   : CannedResponse{};
    });
    BuildPage();
    // The side file has to be asked for, or the blocked c.csv would not matter in the second
    // batch.
    Find<QCheckBox>("csvCheck")->setChecked(true);
    // The capture starts before the log file is attached, so no line can be in the file and be
    // missing here.
    test::CaptureStderr capture;
    // Detaches the log file on the way out even when an ASSERT ends the test early. The logger is
    // shared by the whole process, and later tests would otherwise go on using a file in this
    // test's folder.
    const struct StopLogFile {
        ~StopLogFile() { SetLogFile(nullptr); }
    } stopLogFile;
    StartLogFile(logPath);

    Upload();  // a goes up, b's answer is cut short
    server_.SetHandler([](const RecordedRequest&) { return CannedResponse{}; });
    Upload();  // a and b go up, c's side file fails
    // Detached before the file is read, so that nothing is added to it during the comparison.
    SetLogFile(nullptr);

    // c does not appear: its side file is tried before the mail is sent, and that failure ends the
    // batch.
    EXPECT_EQ(UploadedTags(), (std::vector<std::string>{"a", "b", "a", "b"}));
    ASSERT_EQ(TakeDialogs(window_).size(), 2u) << "both batches ended in an error";
    // Read() takes a path relative to the temporary folder, so the folder's path and the slash
    // after it are cut off.
    const std::string log = home_.Read(logPath.substr(home_.path().size() + 1));
    std::string logged;  // the logger's lines on standard error, without the toolkit's
    // Matches a prefix such as "2026/12/16 09:30:05 ". Lines of the toolkit lack it and are left
    // out.
    const std::regex stamp(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
    for (const std::string& line : capture.Lines()) {
        if (std::regex_search(line, stamp)) {
            logged += line + "\n";
        }
    }
    EXPECT_EQ(log, logged) << "the file and standard error differ";
    EXPECT_NE(log.find("Error reading body. "), std::string::npos) << log;
    EXPECT_NE(log.find("failed to open file file://" + mailDir_ + "/c.csv"), std::string::npos)
        << log;
    const std::string cookie = build::kUploadCookie;
    ASSERT_FALSE(server_.Requests().empty());
    // The search below would prove nothing if the cookie were not in use, so this first makes sure
    // that it was really sent.
    ASSERT_EQ(server_.Requests()[0].Header("Cookie"), cookie) << "the batch sent the cookie";
    // The cookie's value is searched for on its own as well, because a log line could hold it
    // without the name. The Client-Id is worked out from the machine identifier and the
    // application's id, as in the header.
    const struct {
        const char* name;
        std::string secret;
    } secrets[] = {
        {"machine identifier", kMachineId},
        {"Client-Id", HmacSha256Hex(kMachineId, kAppId)},
        {"upload cookie", cookie},
        {"upload cookie's value", cookie.substr(cookie.find('=') + 1)},
    };
    for (const auto& secret : secrets) {
        EXPECT_EQ(log.find(secret.secret), std::string::npos) << secret.name << " in\n" << log;
    }
}

TEST_F(ProcessPageTest, ResetForgetsTheLedgerSoEveryMailGoesUpAgain) {
    Mail("a.txt");
    Mail("b.txt");
    BuildPage();
    Upload();
    TakeDialogs(window_);
    // There must be a ledger to forget, or the check after the reset would pass without the button
    // doing anything.
    ASSERT_NE(StoredLedger(), kAbsent);

    QTest::mouseClick(Find<QPushButton>("resetButton"), Qt::LeftButton);

    EXPECT_EQ(
        TakeDialogs(window_),
        std::vector<ShownDialog>{Information(
            QStringLiteral("Reset"), QStringLiteral("Old files will be reprocessed next time"))});
    // Reset removes the key altogether instead of storing an empty "{}".
    EXPECT_EQ(StoredLedger(), kAbsent);
    Upload();
    EXPECT_EQ(UploadedTags(), (std::vector<std::string>{"a", "b", "a", "b"}));
}

// One click has to do two things: be stored for the next start, and make the next batch write
// a.csv beside a.txt.
TEST_F(ProcessPageTest, CsvBoxIsStoredAndMakesUploadsWriteTheSideFile) {
    Mail("a.txt");
    BuildPage();
    QCheckBox* box = Find<QCheckBox>("csvCheck");
    ASSERT_FALSE(box->isChecked());

    box->click();
    EXPECT_TRUE(Preferences(PreferencesFile{preferences_.path()}).Bool(kCsvKey, false));

    // As after a restart: a new store over the same file, and the page built on it.
    Preferences restarted(PreferencesFile{preferences_.path()});
    context_.preferences = &restarted;
    // The previous page, which worked on preferences_, is deleted here; the new one reads the
    // box's state from `restarted`.
    BuildPage();
    EXPECT_TRUE(Find<QCheckBox>("csvCheck")->isChecked());
    Upload();

    EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{kUploaded});
    ASSERT_TRUE(std::filesystem::exists(mailDir_ + "/a.csv"));
    EXPECT_EQ(home_.Read(std::string("Game Data/") + kMailSubPath + "/a.csv"),
              "item,quantity,price,order_type,buyer,seller,location,date\n"
              "Ropea,3,1200,Sell,Ben,Ann,Dock,2024-05-06\n");
    delete page_;  // it uses `restarted`, which ends here
    page_ = nullptr;
}

TEST_F(ProcessPageTest, ABadStoredLedgerIsReplacedAndEntriesOfVanishedFilesKept) {
    const std::string a = Mail("a.txt");
    // Text that is not a JSON object counts as an empty ledger and is replaced. A usable one keeps
    // its foreign entries. In the last row "/~gone" stands second because keys are sorted and '~'
    // comes after the letters.
    const struct {
        const char* name;
        std::string stored;
        std::string after;
    } rows[] = {
        {"not JSON", "not json{", "{" + LedgerEntry(a) + "}"},
        {"a JSON array", "[1,2]", "{" + LedgerEntry(a) + "}"},
        {"an entry of a vanished file", R"({"/~gone/z.txt":12})",
         "{" + LedgerEntry(a) + R"(,"/~gone/z.txt":12})"},
    };
    BuildPage();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row overwrites the ledger the row before left behind, so a.txt is unknown again and
        // goes up once per row.
        StoreLedger(row.stored);
        const size_t sent = server_.Requests().size();

        Upload();

        EXPECT_EQ(server_.Requests().size(), sent + 1);
        EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{kUploaded})
            << "nothing else is reported";
        EXPECT_EQ(StoredLedger(), row.after);
    }
}

// Said in plain words, with what to do; the cause, if there is one, behind "Show Details...".
TEST_F(ProcessPageTest, AnUnsetOrUnreadableFolderIsReportedAndNothingUploaded) {
    Mail("a.txt");
    const std::string plainFile = home_.Write("plain.txt", "a file, not a folder");
    const std::string missing = home_.Path("missing");
    const auto unreadable = [](const std::string& stored) {
        return "Could not read the DiscardMail folder " + stored +
               ". Check it on the Settings page.";
    };
    // Each kind of failure is expected to have its own cause in the details: a missing folder, a
    // path that is no folder, and a value without a scheme. An unset folder has no cause to show.
    const struct {
        const char* name;
        std::optional<std::string> mailDir;  // nothing: never set
        std::string text;
        std::string detailsPart;  // empty: no details
    } rows[] = {
        {"never set", std::nullopt,
         "The DiscardMail folder is not set. Set it on the Settings page first.", ""},
        {"missing folder", "file://" + missing, unreadable("file://" + missing),
         missing + ": No such file or directory"},
        {"a file, not a folder", "file://" + plainFile, unreadable("file://" + plainFile),
         plainFile + ": Not a directory"},
        {"no URI", mailDir_, unreadable(mailDir_), "no scheme"},
    };
    // The ledger is stored once and checked in each row, since a batch that cannot read its folder
    // must leave it alone.
    const std::string ledger = R"({"/~gone/z.txt":3})";
    StoreLedger(ledger);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.mailDir) {
            StoreMailDir(*row.mailDir);
        } else {
            // The fixture has already stored a folder, so "never set" needs the key removed.
            ASSERT_FALSE(preferences_.Remove(kMailDirKey).has_value());
        }
        BuildPage();

        Upload();

        const std::vector<ShownDialog> dialogs = TakeDialogs(window_);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].kind, QStringLiteral("errorDialog"));
        EXPECT_EQ(dialogs[0].text.toStdString(), row.text);
        // This check carries the row without details: the next one passes for an empty part,
        // because each string contains the empty string.
        EXPECT_EQ(dialogs[0].details.isEmpty(), row.detailsPart.empty());
        EXPECT_TRUE(dialogs[0].details.contains(QString::fromStdString(row.detailsPart)))
            << dialogs[0].details.toStdString();
        EXPECT_TRUE(server_.Requests().empty());
        EXPECT_EQ(StoredLedger(), ledger);
        ExpectIdle();
    }
}

// The page keeps the line itself when the client gives it no record to share.
TEST_F(ProcessPageTest, APressedBatchLeavesALastUploadLineOnceItsDialogIsClosed) {
    Mail("a.txt");
    Mail("b.txt");
    BuildPage();
    auto* last = Find<QLabel>("lastUpload");
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isHidden());

    Upload();

    EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{kUploaded});
    // The page uses the real time here, so the pattern leaves the hour and minute open and fixes
    // the rest.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Last upload: \\d\\d:\\d\\d, 2 mails uploaded\\.$"))
            .match(last->text())
            .hasMatch())
        << last->text().toStdString();
    EXPECT_TRUE(last->isVisible());
}

// No mail is still a completed batch: the usual dialog appears, and the ledger is written as "{}"
// instead of staying absent.
TEST_F(ProcessPageTest, AnEmptyFolderIsASuccessfulBatch) {
    BuildPage();

    Upload();

    EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{kUploaded});
    EXPECT_EQ(StoredLedger(), "{}");
    EXPECT_TRUE(server_.Requests().empty());
    ExpectIdle();
}

TEST_F(ProcessPageTest, ClientIdIsTheHmacOfTheAppIdKeyedByTheMachineId) {
    Mail("a.txt");
    // The second key has 101 bytes, more than the 64-byte block of SHA-256. HMAC hashes such a key
    // before using it, which is a separate path in an implementation.
    const struct {
        const char* name;
        std::string machineId;
    } rows[] = {
        {"platform UUID", kMachineId},
        {"key longer than a SHA-256 block", std::string(100, 'k') + "x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        context_.machineId = [id = row.machineId] { return Result<std::string>(id); };
        // Without this the second row would skip a.txt and send no request to look at.
        ASSERT_FALSE(preferences_.Remove(kLedgerKey).has_value());
        BuildPage();

        Upload();

        const std::vector<RecordedRequest> requests = server_.Requests();
        ASSERT_FALSE(requests.empty());
        // Requests add up over the rows, so the last one belongs to this row.
        EXPECT_EQ(requests.back().Header("Client-Id"), HmacSha256Hex(row.machineId, kAppId));
        EXPECT_EQ(TakeDialogs(window_), std::vector<ShownDialog>{kUploaded});
    }
}

// The order of the dialogs matters: the warning about the identifier comes first, and the batch
// still ends with its usual success message.
TEST_F(ProcessPageTest, AnUnreadableMachineIdIsShownAndUploadsGoOnWithoutClientId) {
    Mail("a.txt");
    context_.machineId = [] {
        return Result<std::string>(Error{"machine id: cannot read /etc/machine-id"});
    };
    BuildPage();

    Upload();

    EXPECT_EQ(
        TakeDialogs(window_),
        (std::vector<ShownDialog>{
            ErrorDialog(QStringLiteral("Machine id: cannot read /etc/machine-id")), kUploaded}));
    const std::vector<RecordedRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Client-Id"), "");
}

TEST_F(ProcessPageTest, APressDuringABatchRunsASecondBatchAfterTheFirst) {
    Mail("a.txt");
    Mail("b.txt");
    context_.pacing = 300ms;  // time for the press to arrive while the batch waits
    BuildPage();
    QPushButton* upload = Find<QPushButton>("uploadButton");
    // The native event needs the button's place in window coordinates, so it is worked out before
    // the batch begins.
    const QPoint at = upload->mapTo(&window_, upload->rect().center());
    // Presses once the batch has read the ledger and shown the bar, so it is in its first pause.
    // Input comes in as from the window system: QTest's clicks skip the queue a batch holds.
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, &window_, [&] {
        if (!Find<QProgressBar>("uploadProgress")->isVisible()) {
            return;
        }
        // Stopped before the events are sent, so that exactly one extra press is made.
        presser.stop();
        QWindow* window = window_.windowHandle();
        const QPoint global = window_.mapToGlobal(at);
        // A click takes two events. The first reports the left button as held, the second reports
        // no button held any more.
        QWindowSystemInterface::handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton,
                                                 QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton,
                                                 QEvent::MouseButtonRelease);
    });
    presser.start(1);

    Upload();
    // The dialogs stay open as children of the window until they are taken, so two of them mean
    // that both batches have ended.
    const bool secondBatchEnded = WaitUntil(
        [&] { return window_.findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly).size() >= 2; });

    EXPECT_FALSE(presser.isActive()) << "the batch never showed its bar";
    EXPECT_TRUE(secondBatchEnded) << "the press made during the batch was lost";
    EXPECT_EQ(TakeDialogs(window_), (std::vector<ShownDialog>{kUploaded, kUploaded}));
    EXPECT_EQ(UploadedTags(), (std::vector<std::string>{"a", "b"}))
        << "the second batch saw the first one's ledger";
    // Skipped when the second batch never ran, as the label would then add a misleading second
    // failure.
    if (secondBatchEnded) {
        EXPECT_EQ(Find<QLabel>("uploadStatus")->text(), QStringLiteral("Skipping: b.txt"));
    }
}

TEST_F(ProcessPageTest, PausesARealSecondBeforeEachMailFile) {
    Mail("a.txt");
    Mail("b.txt");
    home_.Write(std::string("Game Data/") + kMailSubPath + "/notes.csv", "not a mail\n");
    Folder("old");
    context_.pacing = PageContext{}.pacing;  // the client's own pause
    BuildPage();

    const auto start = std::chrono::steady_clock::now();
    Upload();
    const auto took = std::chrono::steady_clock::now() - start;

    // Two mails with a second before each make at least 2 seconds. The bound is a lower one alone,
    // so a slow computer does not fail the test.
    EXPECT_GE(took, 2s);
    EXPECT_EQ(UploadedTags(), (std::vector<std::string>{"a", "b"}));
}

// Presses and releases the left button over `target` (its centre, or `point` in it), as the
// window system sends it.
void PressFromOutside(QWidget* target, std::optional<QPoint> point = std::nullopt) {
    QWidget* window = target->window();
    const QPoint center = point.value_or(target->rect().center());
    // The event carries both positions: one relative to the window, one on the screen.
    const QPoint at = target->mapTo(window, center);
    const QPoint global = target->mapToGlobal(center);
    // The events are queued and not delivered here, so this function returns before the target has
    // reacted.
    QWindowSystemInterface::handleMouseEvent(window->windowHandle(), at, global, Qt::LeftButton,
                                             Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent(window->windowHandle(), at, global, Qt::NoButton,
                                             Qt::LeftButton, QEvent::MouseButtonRelease);
}

// An absent file gives "(no file)", while a file without the key gives an empty string, so the two
// can be told apart in a failure.
std::string StoredPrimaryColor() {
    QFile file(QString::fromStdString(AppearanceSettingsPath()));
    if (!file.open(QIODevice::ReadOnly)) {
        return "(no file)";
    }
    return QJsonDocument::fromJson(file.readAll())["primary_color"].toString().toStdString();
}

// An appearance window has its own queue: while an upload waits for a slow service, the
// editor answers at once, and presses in the main window wait for the batch, then run in order.
TEST_F(ProcessPageTest, AnAppearanceWindowWorksWhileABatchHoldsTheMainWindow) {
    Mail("a.txt");
    // The server's handler and the test's thread talk through these two flags: the first says that
    // the upload is in flight, the second lets it end.
    std::atomic<bool> uploadArrived{false};
    std::atomic<bool> answer{false};
    server_.SetHandler([&](const RecordedRequest&) {
        uploadArrived = true;
        // If the script never releases the answer, the handler gives up after 20 seconds, so the
        // test fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        return CannedResponse{};
    });
    // Makes the main window open on the upload page, whose buttons are looked up below.
    ASSERT_FALSE(preferences_.SetString(QStringLiteral("currentPage"), QStringLiteral("process"))
                     .has_value());
    MainWindow main(context_);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QWidget* appearance = main.openAppearanceWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(appearance));
    auto* editor = appearance->findChild<AppearanceEditor*>();
    auto* purple = appearance->findChild<ColorSwatch*>(QStringLiteral("swatch-purple"));
    auto* apply = appearance->findChild<QPushButton*>(QStringLiteral("applyButton"));
    auto* csv = main.findChild<QCheckBox*>(QStringLiteral("csvCheck"));
    auto* reset = main.findChild<QPushButton*>(QStringLiteral("resetButton"));
    auto* upload = main.findChild<QPushButton*>(QStringLiteral("uploadButton"));
    ASSERT_TRUE(editor && purple && apply && csv && reset && upload);
    ASSERT_FALSE(csv->isChecked());

    // One list for both windows and the service, so that the final comparison checks the order
    // between them and not just that each thing happened.
    std::vector<std::string> handled;
    QObject::connect(purple, &ColorSwatch::tapped, editor, [&] {
        handled.push_back("editor chose " + editor->settings().sharedSettings.PrimaryColor);
    });
    QObject::connect(apply, &QPushButton::clicked, editor,
                     [&] { handled.push_back("editor stored " + StoredPrimaryColor()); });
    // A batch ends with a message box that is a direct child of the main window, so its presence
    // means that the batch is over.
    const auto batchOver = [&] {
        return !main.findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly).isEmpty();
    };
    QObject::connect(csv, &QCheckBox::toggled, &main, [&](bool on) {
        handled.push_back(std::string("main CSV ") + (on ? "on" : "off") +
                          (batchOver() ? " after the batch" : " during the batch"));
    });
    QObject::connect(reset, &QPushButton::clicked, &main, [&] {
        handled.push_back(std::string("main Reset") +
                          (batchOver() ? " after the batch" : " during the batch"));
    });

    // Runs inside the batch's wait: presses in both windows, then lets the service answer once
    // the editor has had its turn (or after a while, when it never gets one).
    QTimer script;
    // Counts the timer's turns since the upload arrived. The first turn sends the presses. Later
    // ones wait for the editor's two entries, or give up after 1000 turns of 5 ms, about 5
    // seconds.
    int waited = 0;
    QObject::connect(&script, &QTimer::timeout, &main, [&] {
        if (!uploadArrived) {
            return;
        }
        if (waited++ == 0) {
            PressFromOutside(purple);
            PressFromOutside(apply);
            PressFromOutside(csv, QPoint(csv->height() / 2, csv->height() / 2));  // on the box
            PressFromOutside(reset);
        } else if (handled.size() >= 2 || waited > 1000) {
            script.stop();
            // Noted before the flag is set, so that entries caused by the end of the batch come
            // after it.
            handled.push_back("service answered");
            answer = true;
        }
    });
    script.start(5);
    QTest::mouseClick(upload, Qt::LeftButton);
    // Clicking returns when the batch is over, but the presses held back in the main window still
    // have to be delivered. Five entries are the editor's two, the service's one and the main
    // window's two.
    WaitUntil([&] { return handled.size() >= 5; });

    EXPECT_EQ(handled, (std::vector<std::string>{"editor chose purple", "editor stored purple",
                                                 "service answered", "main CSV on after the batch",
                                                 "main Reset after the batch"}));
    EXPECT_EQ(UploadedTags(), (std::vector<std::string>{"a"}));
    // This file is not placed through home_, so the test removes it itself and leaves no colour
    // behind for later ones.
    QFile::remove(QString::fromStdString(AppearanceSettingsPath()));
}

// Stands in for the main window: closing it ends the program.
class QuitOnClose : public QWidget {
protected:
    // The tests below run the program's event loop, and quit() is what makes their exec() return
    // once the window is closed.
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        QApplication::quit();
    }
};

// The page as the only content of `main`, which is shown and counts as the page's window.
ProcessPage* ShowPageIn(QWidget& main, PageContext& context) {
    // Changes the caller's context, and does so before the page is built from it. The page becomes
    // a child of `main` and is deleted with it.
    context.window = &main;
    auto* page = new ProcessPage(context);
    (new QVBoxLayout(&main))->addWidget(page);
    main.show();
    return page;
}

TEST_F(ProcessPageTest, ClosingTheWindowDuringAnUploadAbortsItAndEndsTheProgram) {
    Mail("a.txt");
    server_.Respond("/receipts", CannedResponse{.neverAnswer = true});
    // Beyond the test runner's own limit: the test can only end if the transfer is aborted.
    context_.upload.http.timeout = 10min;
    QuitOnClose main;
    ProcessPage* page = ShowPageIn(main, context_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    bool batchReturned = false;
    // The click blocks until its batch ends, so it has to be made from inside exec(). The flag
    // after it shows that the click returned and was not left waiting in a nested loop.
    QTimer::singleShot(0, page, [&] {
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("uploadButton")),
                          Qt::LeftButton);
        batchReturned = true;
    });
    QTimer closer;
    // Waits for the request to arrive, so that the close meets a running transfer and not a batch
    // that has yet to begin.
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        if (!server_.Requests().empty()) {
            closer.stop();
            QWindowSystemInterface::handleCloseEvent(main.windowHandle());
        }
    });
    closer.start(10);

    EXPECT_EQ(QApplication::exec(), 0);
    // The last window's close also posted a quit; delivered later, it would end the loops of
    // the tests that follow in this process.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);

    EXPECT_TRUE(batchReturned);
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(server_.Requests().size(), 1u);
    // An abort caused by closing the window is not reported to the user as an error.
    EXPECT_TRUE(TakeDialogs(main).empty());
    // The file must still be a complete JSON object, so the abort did not leave it half written.
    QFile stored(preferences_.path());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(stored.readAll()).isObject());
    EXPECT_EQ(StoredLedger(), kAbsent);
}

// A folder in the place of the preferences file: every later write of the store fails, also
// for root, while the values read before stay in force.
void BlockPreferencesFile(const QString& path) {
    // The file has to go first, since a folder cannot be created where a file of that name exists.
    std::filesystem::remove(path.toStdString());
    std::filesystem::create_directory(path.toStdString());
}

TEST_F(ProcessPageTest, ALedgerTheStoreRefusesIsLoggedAndShownWithoutUploaded) {
    Mail("a.txt");
    // The page is built while the store still works; from the next line on, only writing fails.
    BuildPage();
    BlockPreferencesFile(preferences_.path());
    test::CaptureStderr capture;

    Upload();

    EXPECT_EQ(UploadedTags(), std::vector<std::string>{"a"});
    const std::vector<ShownDialog> shown = TakeDialogs(window_);
    // A single dialog means that the error takes the place of the success message, although the
    // mail itself did go up.
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[0].kind, QStringLiteral("errorDialog"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Could not save which mails went up, so they may go up "
                                            "again next time."));
    const std::string cause = "cannot write " + preferences_.path().toStdString();
    EXPECT_TRUE(shown[0].details.startsWith(QString::fromStdString(cause)))
        << shown[0].details.toStdString();
    std::vector<std::string> logged;
    for (const std::string& line : capture.Lines()) {
        if (line.find(cause) != std::string::npos) {
            // The prefix has 20 characters: ten for the date, a space, eight for the time and
            // another space.
            logged.push_back(line.substr(20));  // after the date and time
        }
    }
    // The cause is logged exactly once, in the same words as the dialog's details.
    EXPECT_EQ(logged, std::vector<std::string>{shown[0].details.toStdString()});
}

TEST_F(ProcessPageTest, AResetTheStoreRefusesIsShownAndTheLedgerStaysInForce) {
    Mail("a.txt");
    BuildPage();
    // The first batch stores a ledger while the store still accepts it, so the refused reset has
    // something to leave in force.
    Upload();
    TakeDialogs(window_);
    BlockPreferencesFile(preferences_.path());

    QTest::mouseClick(Find<QPushButton>("resetButton"), Qt::LeftButton);

    const std::vector<ShownDialog> shown = TakeDialogs(window_);
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[0].kind, QStringLiteral("errorDialog"));
    EXPECT_EQ(shown[0].text,
              QStringLiteral("Could not forget which mails went up, so old files are still "
                             "skipped. Show the details for why, then press Reset again."));
    EXPECT_TRUE(shown[0].details.startsWith(QStringLiteral("cannot write ") + preferences_.path()))
        << shown[0].details.toStdString();
    // The ledger is still known in memory although its file is gone, so this batch skips a.txt and
    // the server sees no second request.
    Upload();
    EXPECT_EQ(UploadedTags(), std::vector<std::string>{"a"}) << "the unchanged mail is skipped";
}

TEST_F(ProcessPageTest, AFifoNamedLikeAMailStopsTheBatchWithAnOpenErrorAndClosingEndsTheProgram) {
    // Opening a FIFO for reading normally waits for a writer. The batch must notice that it is no
    // regular file and stop, before it gets to b.txt.
    const test::UnblockedFifo fifo(mailDir_ + "/a.txt");
    Mail("b.txt");
    QuitOnClose main;
    ProcessPage* page = ShowPageIn(main, context_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    std::vector<ShownDialog> dialogs;
    QTimer::singleShot(0, page, [&] {
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("uploadButton")),
                          Qt::LeftButton);
        // The dialogs are collected before the close is sent, while the main window they belong to
        // is still open. The close itself is handled after this function has returned to the loop.
        dialogs = TakeDialogs(main);
        QWindowSystemInterface::handleCloseEvent(main.windowHandle());
    });

    EXPECT_EQ(QApplication::exec(), 0);
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);  // would end the next test's waits

    const std::string path = mailDir_ + "/a.txt";
    EXPECT_EQ(dialogs, std::vector<ShownDialog>{ErrorDialog(
                           QString::fromStdString("Failed to open file file://" + path + ": open " +
                                                  path + ": not a regular file"))});
    EXPECT_TRUE(server_.Requests().empty()) << "the batch stops at the FIFO";
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(StoredLedger(), kAbsent);
}

}  // namespace
}  // namespace vendlore
