// SPDX-License-Identifier: MIT
#include "explain/answers_on_threads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fdp::explain {

namespace {

// A batch: at most this many records a writer, and answers of at most
// this many names and steps in all, so that a batch's answers and text
// stay a few mebibytes however long the derivations grow (three batches
// at once: 2^18 held dense 65,536 at 66 MiB against 27 on one thread,
// 2^14 at 31, no slower).
constexpr std::size_t records_a_writer = 512;
constexpr std::size_t batch_weight = std::size_t{1} << 14U;
// An answer this heavy (a line of some 50 kilobytes and more) ends its batch
// and goes out as it is written, as on one thread, instead of held whole
// as text: a derivation of millions of steps is as long as the input.
constexpr std::size_t heavy_weight = std::size_t{1} << 12U;
// How many records ahead the answering asks for the names' marks: far
// enough that a miss is over when the answer comes to it (embedded
// 1,000,000: most of its answers' time on one thread).
constexpr std::size_t prefetch_ahead = 16;

std::size_t weight_of(const dependency_answer& answer) {
  std::size_t weight = 1 + answer.steps.size() + answer.reached.size() + answer.missing.size() + answer.unheld.size();
  for (const derivation_step& step : answer.steps) weight += step.adds.size();
  return weight;
}

struct batch {
  std::size_t first = 0;  // the record of answers[0]
  std::vector<dependency_answer> answers;
  std::vector<std::size_t> weights;
  std::vector<std::string> texts;  // by writer: the text of its piece
  bool heavy_last = false;         // the last answer is written as it goes out
};

}  // namespace

std::size_t write_answers_on_threads(dependency_explainer& explainer, std::size_t records, std::size_t writers,
                                     const answer_formatter& format, const std::function<void(std::string_view)>& write,
                                     task_threads& threads) {
  writers = std::max<std::size_t>(writers, 1);
  std::size_t lost = 0;
  std::size_t next = 0;  // the next record to ask for
  // Three stages at once, each on its own batch: answering, writing the
  // text of the answers in pieces, and handing the text over.
  std::array<batch, 3> batches;
  for (batch& each : batches) each.texts.resize(writers);
  const auto answer = [&](batch& into) {
    into.first = next;
    into.answers.clear();
    into.weights.clear();
    into.heavy_last = false;
    std::size_t weight = 0;
    while (next < records && into.answers.size() < records_a_writer * writers && weight < batch_weight) {
      explainer.prefetch_answer(next + prefetch_ahead);
      into.answers.push_back(explainer.explain(next));
      lost += into.answers.back().status == dependency_status::lost ? 1U : 0U;
      into.weights.push_back(weight_of(into.answers.back()));
      weight += into.weights.back();
      ++next;
      if (into.weights.back() >= heavy_weight) {
        into.heavy_last = true;
        break;
      }
    }
  };
  // The piece of writer `w`: answers of about equal weight each.
  const auto piece = [&](batch& of, std::size_t w) {
    std::string& text = of.texts[w];
    text.clear();
    const std::size_t count = of.weights.size() - (of.heavy_last ? 1U : 0U);
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += of.weights[i];
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // Answer i belongs to the writer whose share its start falls in.
      const std::size_t owner = total == 0 ? 0 : std::min(writers - 1, seen * writers / total);
      seen += of.weights[i];
      if (owner < w) begin = i + 1;
      if (owner <= w) end = i + 1;
    }
    begin = std::min(begin, end);
    for (std::size_t i = begin; i < end; ++i) format(w, of.first + i, of.answers[i], text, nullptr);
  };
  std::string heavy_text;
  const auto hand_over = [&](batch& of) {
    for (const std::string& text : of.texts) {
      if (!text.empty()) write(text);
    }
    if (of.heavy_last) {
      heavy_text.clear();
      format(writers, of.first + of.answers.size() - 1, of.answers.back(), heavy_text, &write);
      if (!heavy_text.empty()) write(heavy_text);
      // The heavy answer's text is as long as its derivation: not kept
      // for the next heavy one.
      std::string().swap(heavy_text);
    }
    // The answers are written: their steps go now, not when the batch is
    // answered again two rounds on.
    of.answers.clear();
  };
  // Each round answers a batch while the one answered before is written
  // into text and the one before that goes out. A batch that ends in a
  // heavy answer holds a derivation as long as the input until that answer
  // has gone out, so no batch is answered beside it: two or three of them
  // at once held blocked 524,288 at 268 MiB against 231 on one thread.
  batch* writing = nullptr;
  batch* handing = nullptr;
  const std::thread::id caller = std::this_thread::get_id();
  bool all_asked = records == 0;
  for (;;) {
    const bool heavy_held = (writing != nullptr && writing->heavy_last) || (handing != nullptr && handing->heavy_last);
    batch* answering = nullptr;
    if (!all_asked && !heavy_held) {
      for (batch& each : batches) {
        if (&each != writing && &each != handing) answering = &each;
      }
    }
    if (answering == nullptr && writing == nullptr && handing == nullptr) break;
    // The answers are made on the caller's thread, at the first task it
    // takes (or after the round, should the others take them all): made on
    // whichever thread took a task, they lay in every thread's pool of
    // memory, and each pool kept a batch's worth (star 262,144: 6 MB).
    std::atomic<bool> answered{answering == nullptr};
    const auto answer_here = [&] {
      if (std::this_thread::get_id() == caller && !answered.exchange(true)) answer(*answering);
    };
    const std::size_t tasks = 1 + writers;
    threads.run(tasks, [&](std::size_t task) {
      answer_here();
      if (task == 0) {
        if (handing != nullptr) hand_over(*handing);
      } else if (writing != nullptr) {
        piece(*writing, task - 1);
      }
    });
    answer_here();
    if (answering != nullptr && next >= records) all_asked = true;
    handing = writing;
    writing = answering;
  }
  return lost;
}

}  // namespace fdp::explain
