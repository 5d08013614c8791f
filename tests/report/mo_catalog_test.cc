// SPDX-License-Identifier: MIT
// The .mo reader against catalogs msgfmt compiled: the project's Hungarian
// one and a small one of three plural forms in both byte orders.
#include "report/mo_catalog.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fdp {
namespace {

std::vector<unsigned char> read_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string or_null(const char* text) { return text != nullptr ? text : "(null)"; }

TEST(MoCatalog, FindsTheHungarianCommandWords) {
  const std::vector<unsigned char> mo = read_bytes(FDPRESERVE_HU_MO);
  ASSERT_GT(mo.size(), 28U);
  struct row {
    const char* id;
    const char* expected;
  };
  for (const row& r : std::vector<row>{
           {"preserved", "megmarad"},
           {"lost", "elvész"},
           {"embedded in line %s (%s)", "egy séma tartalmazza: %s. sor (%s)"},
           {"trivial: the right side lies within the left side", "triviális: a jobb oldalát a bal oldala tartalmazza"},
           {"not dependency-preserving", "nem függőségőrző"},
           {"no such message", "(null)"},
           {"preserve", "(null)"},    // a prefix of a message id is not it
           {"preservedX", "(null)"},  // nor is a longer one
       }) {
    EXPECT_EQ(or_null(mo_translation(mo, r.id)), r.expected) << r.id;
  }
  EXPECT_EQ(or_null(mo_plural(mo, "%s is missing", 1)), "hiányzik: %s");
  EXPECT_EQ(or_null(mo_plural(mo, "%s is missing", 3)), "hiányoznak: %s");  // the plural form
  EXPECT_EQ(or_null(mo_plural(mo, "%s: %s: %s of %s dependency lost", 2)), "%1$s: %2$s: %4$s függőségből %3$s elvész");
}

TEST(MoCatalog, ChoosesAmongThreePluralFormsInEitherByteOrder) {
  for (const char* path : {FDPRESERVE_THREE_FORMS_MO, FDPRESERVE_THREE_FORMS_BIG_MO}) {
    const std::vector<unsigned char> mo = read_bytes(path);
    ASSERT_GT(mo.size(), 28U) << path;
    struct row {
      std::size_t count;
      const char* expected;
    };
    for (const row& r : std::vector<row>{{1, "%s plik"},
                                         {2, "%s pliki"},
                                         {4, "%s pliki"},
                                         {5, "%s plików"},
                                         {12, "%s plików"},
                                         {22, "%s pliki"},
                                         {0, "%s plików"}}) {
      EXPECT_EQ(or_null(mo_plural(mo, "%s file", r.count)), r.expected) << path << " count " << r.count;
    }
    EXPECT_EQ(or_null(mo_translation(mo, "apple")), "jabłko") << path;
    EXPECT_EQ(or_null(mo_translation(mo, "zebra")), "zebra!") << path;
    // An empty translation is none, as gettext has it.
    EXPECT_EQ(or_null(mo_translation(mo, "untranslated")), "(null)") << path;
  }
}

// Each cut of a catalog answers as the whole one or not at all: every offset
// is checked before it is read (the sanitizer build would catch a read past).
TEST(MoCatalog, ACutCatalogNeverReadsPastItsBytes) {
  const std::vector<unsigned char> mo = read_bytes(FDPRESERVE_THREE_FORMS_MO);
  const std::string whole_apple = or_null(mo_translation(mo, "apple"));
  const std::string whole_five = or_null(mo_plural(mo, "%s file", 5));
  for (std::size_t size = 0; size < mo.size(); ++size) {
    const std::vector<unsigned char> cut(mo.begin(), mo.begin() + static_cast<std::ptrdiff_t>(size));
    const std::string apple = or_null(mo_translation(cut, "apple"));
    const std::string five = or_null(mo_plural(cut, "%s file", 5));
    EXPECT_TRUE(apple == "(null)" || apple == whole_apple) << size << ": " << apple;
    EXPECT_TRUE(five == "(null)" || five == whole_five || five == "%s plik" || five == "%s pliki")
        << size << ": " << five;
  }
  const std::vector<unsigned char> garbage(64, 0xAB);
  EXPECT_EQ(mo_translation(garbage, "apple"), nullptr);
}

TEST(MoCatalog, ReadsPluralRulesAndFallsBackToEnglishOnes) {
  struct row {
    const char* header;
    std::size_t count;
    std::size_t form;
  };
  for (const row& r : std::vector<row>{
           {"Plural-Forms: nplurals=2; plural=(n != 1);\n", 1, 0},
           {"Plural-Forms: nplurals=2; plural=(n != 1);\n", 0, 1},
           {"Plural-Forms: nplurals=1; plural=0;\n", 7, 0},
           {"Plural-Forms: nplurals=2; plural=n>1;\n", 1, 0},
           {"Plural-Forms: nplurals=2; plural=n>1;\n", 2, 1},
           {"Plural-Forms: nplurals=3; plural=n%3;\n", 5, 2},
           {"Plural-Forms: nplurals=2; plural=!(n==1);\n", 1, 0},
           {"Content-Type: text/plain\n", 1, 0},                 // no rule: English's
           {"Content-Type: text/plain\n", 2, 1},                 //
           {"Plural-Forms: nplurals=2; plural=(n !=\n", 2, 1},   // broken: English's
           {"Plural-Forms: nplurals=2; plural=n/0;\n", 1, 0},    // division by zero: English's
           {"Plural-Forms: nplurals=2; plural=n x 1;\n", 1, 0},  // trailing junk: English's
       }) {
    EXPECT_EQ(plural_form(r.header, r.count), r.form) << r.header << " count " << r.count;
  }
  // Nesting deeper than any rule fails as a whole (English's rule), shallow
  // nesting is read: "n==1" is the reverse of English's rule.
  const auto nested = [](std::size_t depth) {
    return "Plural-Forms: nplurals=2; plural=" + std::string(depth, '(') + "n==1" + std::string(depth, ')') + ";\n";
  };
  EXPECT_EQ(plural_form(nested(20).c_str(), 1), 1U);
  EXPECT_EQ(plural_form(nested(20).c_str(), 2), 0U);
  EXPECT_EQ(plural_form(nested(100000).c_str(), 1), 0U);
  EXPECT_EQ(plural_form(("Plural-Forms: nplurals=2; plural=" + std::string(100000, '!') + "n;\n").c_str(), 0), 1U);
}

mo_bytes no_bytes() { return {}; }

TEST(MoCatalog, ACatalogWithoutTheMessageSaysTheEnglish) {
  const catalog words = mo_catalog<no_bytes>();
  EXPECT_STREQ(words.tr("preserved"), "preserved");
  EXPECT_STREQ(words.plural("%s is missing", "%s are missing", 1), "%s is missing");
  EXPECT_STREQ(words.plural("%s is missing", "%s are missing", 2), "%s are missing");
}

}  // namespace
}  // namespace fdp
