#include <gtest/gtest.h>

#include "core/utils_my.h"

namespace skarm {
namespace {

TEST(IdToTag, WorkedValuesAndWrapAround) {
  const struct {
    int32_t id;
    std::u16string tag;
  } cases[] = {
      {1, u"#2PP"}, {3, u"#9UU"},  {10, u"#V0U"},   {1000, u"#LRP2J"},   {0, u"#"},
      {-1, u"#"},   {-5000, u"#"}, {8388608, u"#"}, {16777217, u"#2PP"},
  };
  for (const auto& c : cases) EXPECT_EQ(UtilsMy::IdToTag(c.id), c.tag) << c.id;
}

TEST(IdToTag, LargestPositiveShift) {
  // 8388607 << 8 is the largest positive value; all its digits come from the table.
  std::u16string tag = UtilsMy::IdToTag(8388607);
  ASSERT_GT(tag.size(), 1u);
  EXPECT_EQ(tag[0], u'#');
  for (size_t i = 1; i < tag.size(); ++i)
    EXPECT_NE(std::u16string_view(u"0289PYLQGRJCUV").find(tag[i]), std::u16string_view::npos);
}

}  // namespace
}  // namespace skarm
