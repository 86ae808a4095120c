// SPDX-License-Identifier: GPL-3.0-or-later

// Throughput of the receipt pipeline: parsing a mail, then writing the upload document and the
// CSV side file. Every benchmark counts the input mail's bytes, so their MB/s compare directly.
// These measure only; nothing here checks a timing.

#include <benchmark/benchmark.h>

#include <string.h>  // memmem

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "MailCorpus.h"
#include "core/receipts/CsvSideFile.h"
#include "core/receipts/ReceiptParser.h"
#include "core/receipts/UploadDocument.h"

namespace {

constexpr size_t kCorpusBytes = 50u << 20;  // 50 MiB
constexpr std::string_view kDetailsLineEnd = " Details:\n";

struct Corpus {
    std::string text;
    size_t blocks = 0;
};

const Corpus& MailCorpus() {
    static const Corpus corpus = [] {
        Corpus c;
        c.text = vendlore::bench::MakeMailCorpus(kCorpusBytes, &c.blocks);
        return c;
    }();
    return corpus;
}

// Parsed once, for the writers.
const vendlore::ParsedMail& ParsedCorpus() {
    static const vendlore::ParsedMail parsed = vendlore::ParseReceipts(MailCorpus().text);
    return parsed;
}

size_t ReceiptCount(const vendlore::ParsedMail& parsed) {
    return parsed.rs.Receipts ? parsed.rs.Receipts->size() : 0;
}

void SetInputBytes(benchmark::State& state, size_t perIteration) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(perIteration));
}

// Output size as a plain number and as a rate.
void SetOutputCounters(benchmark::State& state, size_t outBytes) {
    const double out = static_cast<double>(outBytes);
    state.counters["out_bytes"] = benchmark::Counter(out);
    state.counters["out_rate"] = benchmark::Counter(
        out, benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::OneK::kIs1024);
}

// ---- Floors: the cheapest possible pass that still looks at every byte for a block start.

void BM_FloorScanDetails(benchmark::State& state) {
    const std::string_view text = MailCorpus().text;
    size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (size_t at = text.find(kDetailsLineEnd); at != std::string_view::npos;
             at = text.find(kDetailsLineEnd, at + 1)) {
            ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    SetInputBytes(state, text.size());
    state.counters["hits"] = benchmark::Counter(static_cast<double>(hits));
}

void BM_FloorMemmem(benchmark::State& state) {
    const std::string_view text = MailCorpus().text;
    size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        const char* at = text.data();
        const char* const end = text.data() + text.size();
        while (true) {
            const void* hit = memmem(at, static_cast<size_t>(end - at), kDetailsLineEnd.data(),
                                     kDetailsLineEnd.size());
            if (hit == nullptr) {
                break;
            }
            ++hits;
            at = static_cast<const char*>(hit) + 1;
        }
        benchmark::DoNotOptimize(hits);
    }
    SetInputBytes(state, text.size());
    state.counters["hits"] = benchmark::Counter(static_cast<double>(hits));
}

// ---- The pipeline.

void BM_ParseReceipts(benchmark::State& state) {
    const Corpus& corpus = MailCorpus();
    size_t receipts = 0;
    for (auto _ : state) {
        const vendlore::ParsedMail parsed = vendlore::ParseReceipts(corpus.text);
        receipts = ReceiptCount(parsed);
        benchmark::DoNotOptimize(receipts);
    }
    if (receipts != corpus.blocks) {
        state.SkipWithError("parser found a different number of receipts than were generated");
    }
    SetInputBytes(state, corpus.text.size());
    state.counters["receipts"] = benchmark::Counter(static_cast<double>(receipts));
}

// What the file processor and the inspector run: receipts kept as views into the mail, the
// document made from them in one allocation, or written in pieces as receipts are found.
void BM_FindReceipts(benchmark::State& state) {
    const Corpus& corpus = MailCorpus();
    size_t receipts = 0;
    for (auto _ : state) {
        receipts = vendlore::FindReceipts(corpus.text).size();
        benchmark::DoNotOptimize(receipts);
    }
    if (receipts != corpus.blocks) {
        state.SkipWithError("parser found a different number of receipts than were generated");
    }
    SetInputBytes(state, corpus.text.size());
}

void BM_EncodeUploadDocumentOfViews(benchmark::State& state) {
    const vendlore::MailReceipts receipts = vendlore::FindReceipts(MailCorpus().text);
    size_t outBytes = 0;
    for (auto _ : state) {
        const std::string document = vendlore::EncodeUploadDocument(receipts);
        outBytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    SetInputBytes(state, MailCorpus().text.size());
    SetOutputCounters(state, outBytes);
}

void BM_StreamUploadDocumentOfMail(benchmark::State& state) {
    size_t outBytes = 0;
    for (auto _ : state) {
        outBytes = 0;
        vendlore::StreamUploadDocumentOfMail(
            MailCorpus().text, [&](std::string_view piece) { outBytes += piece.size(); });
        benchmark::DoNotOptimize(outBytes);
    }
    SetInputBytes(state, MailCorpus().text.size());
    SetOutputCounters(state, outBytes);
}

void BM_EncodeUploadDocument(benchmark::State& state) {
    const vendlore::ParsedMail& parsed = ParsedCorpus();
    size_t outBytes = 0;
    for (auto _ : state) {
        const std::string document = vendlore::EncodeUploadDocument(parsed.rs);
        outBytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    SetInputBytes(state, MailCorpus().text.size());
    SetOutputCounters(state, outBytes);
}

void BM_EncodeCsv(benchmark::State& state) {
    const vendlore::ParsedMail& parsed = ParsedCorpus();
    size_t outBytes = 0;
    for (auto _ : state) {
        const std::string csv = vendlore::EncodeCsv(parsed.csvSlice());
        outBytes = csv.size();
        benchmark::DoNotOptimize(csv.data());
    }
    SetInputBytes(state, MailCorpus().text.size());
    SetOutputCounters(state, outBytes);
}

// ---- One mail at a time, as the client handles them: every mail of the corpus parsed and both
// files written, the way ProcessFile does for each mail file (without the file and network I/O).

// The corpus cut into its mails (each starts with a "From: " line).
const std::vector<std::string_view>& CorpusMails() {
    static const std::vector<std::string_view> mails = [] {
        std::vector<std::string_view> cut;
        const std::string_view text = MailCorpus().text;
        size_t start = 0;
        for (size_t next = text.find("\nFrom: "); next != std::string_view::npos;
             next = text.find("\nFrom: ", next + 1)) {
            cut.push_back(text.substr(start, next + 1 - start));
            start = next + 1;
        }
        cut.push_back(text.substr(start));
        return cut;
    }();
    return mails;
}

const std::vector<vendlore::ParsedMail>& ParsedCorpusMails() {
    static const std::vector<vendlore::ParsedMail> parsed = [] {
        std::vector<vendlore::ParsedMail> all;
        for (const std::string_view mail : CorpusMails()) {
            all.push_back(vendlore::ParseReceipts(mail));
        }
        return all;
    }();
    return parsed;
}

void BM_PerMailParseReceipts(benchmark::State& state) {
    size_t receipts = 0;
    for (auto _ : state) {
        receipts = 0;
        for (const std::string_view mail : CorpusMails()) {
            receipts += ReceiptCount(vendlore::ParseReceipts(mail));
        }
        benchmark::DoNotOptimize(receipts);
    }
    if (receipts != MailCorpus().blocks) {
        state.SkipWithError("parser found a different number of receipts than were generated");
    }
    SetInputBytes(state, MailCorpus().text.size());
    state.counters["mails"] = benchmark::Counter(static_cast<double>(CorpusMails().size()));
}

void BM_PerMailEncodeUploadDocument(benchmark::State& state) {
    size_t outBytes = 0;
    for (auto _ : state) {
        outBytes = 0;
        for (const vendlore::ParsedMail& parsed : ParsedCorpusMails()) {
            const std::string document = vendlore::EncodeUploadDocument(parsed.rs);
            outBytes += document.size();
            benchmark::DoNotOptimize(document.data());
        }
    }
    SetInputBytes(state, MailCorpus().text.size());
    SetOutputCounters(state, outBytes);
}

void BM_PerMailEncodeCsv(benchmark::State& state) {
    size_t outBytes = 0;
    for (auto _ : state) {
        outBytes = 0;
        for (const vendlore::ParsedMail& parsed : ParsedCorpusMails()) {
            const std::string csv = vendlore::EncodeCsv(parsed.csvSlice());
            outBytes += csv.size();
            benchmark::DoNotOptimize(csv.data());
        }
    }
    SetInputBytes(state, MailCorpus().text.size());
    SetOutputCounters(state, outBytes);
}

// ---- Hostile mails: the time must stay linear in their size.

void RunParse(benchmark::State& state, const std::string& mail) {
    size_t receipts = 0;
    for (auto _ : state) {
        const vendlore::ParsedMail parsed = vendlore::ParseReceipts(mail);
        receipts = ReceiptCount(parsed);
        benchmark::DoNotOptimize(receipts);
    }
    SetInputBytes(state, mail.size());
    state.counters["receipts"] = benchmark::Counter(static_cast<double>(receipts));
}

// `size` bytes made of `unit` repeated, cut to fit, followed by `tail`.
std::string Repeated(std::string_view unit, size_t size, std::string_view tail = {}) {
    std::string text;
    text.reserve(size);
    while (text.size() + tail.size() < size) {
        const size_t room = size - tail.size() - text.size();
        text.append(unit.substr(0, room < unit.size() ? room : unit.size()));
    }
    text.append(tail);
    return text;
}

size_t SizeArg(const benchmark::State& state) {
    return static_cast<size_t>(state.range(0));
}

// One line, no line feed anywhere.
void BM_ParseHostileLongLine(benchmark::State& state) {
    RunParse(state, Repeated("Iron Sword x1,000 Price: 12,500 gold ", SizeArg(state)));
}

// One line ending in " Details:" with nothing after it.
void BM_ParseHostileDetailsLine(benchmark::State& state) {
    RunParse(state, Repeated("Your vendor has sold an item. ", SizeArg(state), " Details:"));
}

// One line of nothing but " Details:" fragments, no line feed.
void BM_ParseHostileDetailsFragments(benchmark::State& state) {
    RunParse(state, Repeated(" Details:", SizeArg(state)));
}

// One long line ending in " Details:\n": the block start is found, its line is long.
void BM_ParseHostileLongDetailsLine(benchmark::State& state) {
    RunParse(state, Repeated("Your vendor has sold an item. ", SizeArg(state), " Details:\n"));
}

// A block start followed by one endless item line: one match attempt over the whole rest.
void BM_ParseHostileEndlessItem(benchmark::State& state) {
    const std::string head = "Your vendor has sold an item. Details:\n ";
    RunParse(state, head + Repeated("Iron Sword ", SizeArg(state) - head.size()));
}

// Every line a block start: one failing match attempt per line.
void BM_ParseHostileDetailsLines(benchmark::State& state) {
    RunParse(state, Repeated(" Details:\n", SizeArg(state)));
}

// Blocks that fail at the very last line (no date), back to back.
void BM_ParseHostileNearMissBlocks(benchmark::State& state) {
    RunParse(state, Repeated("Your vendor has sold an item. Details:\n Iron Sword x1,000\n"
                             " Price: 12,500 gold\n Commission: 625 gold\n"
                             " Vendor Location: Market Square, Stall 14\n Sold by: Alice\n"
                             " Bought by: Bob\n",
                             SizeArg(state)));
}

// Valid blocks back to back, nothing between them: the most receipts per byte.
void BM_ParseDenseBlocks(benchmark::State& state) {
    RunParse(state, Repeated("Your vendor has sold an item. Details:\n Iron Sword x1,000\n"
                             " Price: 12,500 gold\n Commission: 625 gold\n"
                             " Vendor Location: Market Square, Stall 14\n Sold by: Alice\n"
                             " Bought by: Bob\n Date sold: 2024-01-02 20:17:57\n",
                             SizeArg(state)));
}

}  // namespace

// The 50 MiB corpus takes a few hundred milliseconds per pass; one second per run gives a
// handful of passes. The hostile cases are short, so a quarter second gives plenty.
BENCHMARK(BM_FloorScanDetails)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_FloorMemmem)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ParseReceipts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EncodeUploadDocument)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FindReceipts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EncodeUploadDocumentOfViews)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_StreamUploadDocumentOfMail)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EncodeCsv)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PerMailParseReceipts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PerMailEncodeUploadDocument)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PerMailEncodeCsv)->Unit(benchmark::kMillisecond)->MinTime(1.0);

#define VENDLORE_HOSTILE(name) \
    BENCHMARK(name)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->MinTime(0.25)

VENDLORE_HOSTILE(BM_ParseHostileLongLine);
VENDLORE_HOSTILE(BM_ParseHostileDetailsLine);
VENDLORE_HOSTILE(BM_ParseHostileDetailsFragments);
VENDLORE_HOSTILE(BM_ParseHostileLongDetailsLine);
VENDLORE_HOSTILE(BM_ParseHostileEndlessItem);
VENDLORE_HOSTILE(BM_ParseHostileDetailsLines);
VENDLORE_HOSTILE(BM_ParseHostileNearMissBlocks);
VENDLORE_HOSTILE(BM_ParseDenseBlocks);
