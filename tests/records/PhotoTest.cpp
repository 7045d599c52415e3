// Photos against the embedded database: the JPEG goes in and out through the blob
// parameter, empty and corrupt rows, and the photo holder.
#include <gtest/gtest.h>

#include "ImageSamples.h"
#include "common/Exceptions.h"
#include "persist/DBObjectList.h"
#include "records/Photo.h"
#include "records/PhotoProxy.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

using test::Gradient;
using test::MeanDifference;

// Each test runs on a fresh embedded database with the schema loaded, reached through pool_,
// Query, Exec, Count and Blob.
class PhotoTest : public test::SchemaDbTest {
 protected:
  // Stores a photo of `barID` through the library.
  void Store(const std::string& barID, const TJpegImage& image) {
    // Only the bar code and the picture vary between callers; the operator is fixed.
    TPhoto photo(*pool_);
    photo.BarID = barID;
    photo.Operator = "录入员";
    photo.SetImage(image);
    photo.Insert(true);
  }
  // Reads the stored column as hex through SQL, so comparisons are byte for byte and never pass
  // through the decoder. The bar code goes into the literal as given, so callers double any quote.
  std::string PhotoHex(const std::string& barID) {
    return Query("select hex(Photo) from TJPhoto where BarID = '" + barID + "'");
  }
};

// A new photo holds no picture, reads every column of TJPhoto ordered by its first column
// descending, and starts with empty strings.
TEST_F(PhotoTest, NewPhotoIsEmptyOnItsTable) {
  TPhoto photo(*pool_);
  EXPECT_TRUE(photo.IsEmpty());
  EXPECT_TRUE(photo.Image().IsEmpty());
  EXPECT_EQ(photo.GetTableName(), "TJPhoto");
  EXPECT_EQ(photo.GetFields(), "*");
  EXPECT_EQ(photo.GetOrderBy(), "1 Desc");
  EXPECT_EQ(photo.BarID, "");
  EXPECT_EQ(photo.Operator, "");
}

// The quotes in BarID and Operator must come back unchanged. DateOfOperation is stored as text to
// the second and reads back as the same value.
TEST_F(PhotoTest, StoredPhotoLoadsBackWithItsFields) {
  const TJpegImage original = Gradient(80, 60);
  TPhoto photo(*pool_);
  photo.BarID = "O'Neil-1";
  photo.Operator = "王'五";
  photo.TypeOfPhoto = "证件照";
  photo.DateOfOperation = EncodeDateTime({2024, 3, 9, 14, 5, 30, 0});
  photo.SetImage(original);
  EXPECT_FALSE(photo.IsEmpty());
  EXPECT_EQ(photo.Insert(true), 0);

  EXPECT_EQ(Count("TJPhoto"), 1);
  // FFD8 is the SOI marker, so the column holds the encoded stream itself.
  EXPECT_EQ(PhotoHex("O''Neil-1").substr(0, 4), "FFD8");  // a complete JPEG stream
  EXPECT_EQ(Query("select DateOfOperation from TJPhoto"), "2024-03-09 14:05:30");

  TPhoto loaded(*pool_);
  ASSERT_EQ(loaded.FindByBarID("O'Neil-1"), 0);
  EXPECT_EQ(loaded.BarID, "O'Neil-1");
  EXPECT_EQ(loaded.Operator, "王'五");
  EXPECT_EQ(loaded.TypeOfPhoto, "证件照");
  EXPECT_DOUBLE_EQ(loaded.DateOfOperation, photo.DateOfOperation);
  EXPECT_FALSE(loaded.IsEmpty());
  EXPECT_EQ(loaded.Image().Width(), 80);
  EXPECT_EQ(loaded.Image().Height(), 60);
  EXPECT_LT(MeanDifference(original, loaded.Image()), 4.0);
}

// Update after Find replaces the picture and the fields in place: the table still has one row, now
// holding the 24x32 picture.
TEST_F(PhotoTest, UpdateReplacesImageAndFields) {
  Store("B1", Gradient(40, 40));
  TPhoto photo(*pool_);
  photo.BarID = "B1";
  ASSERT_EQ(photo.Find(), 0);
  const TJpegImage replacement = Gradient(24, 32, 90);
  photo.SetImage(replacement);
  photo.Operator = "复检员";
  photo.TypeOfPhoto = "复检";
  EXPECT_EQ(photo.Update(true), 0);

  TPhoto loaded(*pool_);
  ASSERT_EQ(loaded.FindByBarID("B1"), 0);
  EXPECT_EQ(loaded.Operator, "复检员");
  EXPECT_EQ(loaded.TypeOfPhoto, "复检");
  EXPECT_EQ(loaded.Image().Width(), 24);
  EXPECT_EQ(loaded.Image().Height(), 32);
  EXPECT_LT(MeanDifference(replacement, loaded.Image()), 4.0);
  EXPECT_EQ(Count("TJPhoto"), 1);
}

TEST_F(PhotoTest, CopyToAnotherVisitKeepsTheBytes) {
  // The re-check registration's copy: find the first visit's photo, give it the new
  // bar code and insert it.
  Store("B1", Gradient(32, 32));
  TPhoto photo(*pool_);
  ASSERT_EQ(photo.FindByBarID("B1"), 0);
  // Copied out before the next find, since a find that matches nothing empties the photo.
  const TJpegImage image = photo.Image();
  ASSERT_EQ(photo.FindByBarID("B2"), -1);
  photo.SetImage(image);
  photo.BarID = "B2";
  photo.Insert(true);
  // Equal hex shows that the copy is stored as its source bytes, with no second compression.
  EXPECT_EQ(PhotoHex("B2"), PhotoHex("B1"));
}

// An empty blob and a NULL column both load as a row that was found but has no picture.
TEST_F(PhotoTest, EmptyPhotoColumnLoadsAsEmpty) {
  Exec("insert into TJPhoto (BarID, Operator, Photo) values ('E1', 'x', " + Blob("") + ")");
  Exec("insert into TJPhoto (BarID, Operator, Photo) values ('E2', 'y', NULL)");
  for (const char* barID : {"E1", "E2"}) {
    SCOPED_TRACE(barID);
    TPhoto photo(*pool_);
    photo.BarID = barID;
    EXPECT_EQ(photo.Find(), 0);    // the row exists ...
    EXPECT_TRUE(photo.IsEmpty());  // ... without a picture
    EXPECT_TRUE(photo.Image().IsEmpty());
  }
}

// A photo never given a picture is inserted as a zero-length blob, not as NULL, and reloads as
// empty.
TEST_F(PhotoTest, EmptyImageIsStoredAsEmptyBlob) {
  TPhoto photo(*pool_);
  photo.BarID = "E3";
  photo.Insert(true);
  EXPECT_EQ(Query("select length(Photo) from TJPhoto where BarID = 'E3'"), "0");
  TPhoto loaded(*pool_);
  EXPECT_EQ(loaded.FindByBarID("E3"), 0);
  EXPECT_TRUE(loaded.IsEmpty());
}

TEST_F(PhotoTest, MissingRowLeavesNoEarlierImage) {
  Store("B1", Gradient(16, 16));
  TPhoto photo(*pool_);
  ASSERT_EQ(photo.FindByBarID("B1"), 0);
  ASSERT_FALSE(photo.IsEmpty());

  EXPECT_EQ(photo.FindByBarID("NONE"), -1);
  EXPECT_TRUE(photo.IsEmpty());
  EXPECT_TRUE(photo.Image().IsEmpty());

  // A failing Find() after the bar code is changed empties the photo in the same way as a failing
  // FindByBarID.
  ASSERT_EQ(photo.FindByBarID("B1"), 0);
  photo.BarID = "NONE";
  EXPECT_EQ(photo.Find(), -1);
  EXPECT_TRUE(photo.IsEmpty());
}

// The where clause is rebuilt from BarID on each read, so setting BarID overrides an earlier
// SetWhere. A quote in it is doubled: O'Brien becomes 'O''Brien'.
TEST_F(PhotoTest, FindGoesByBarIDWhateverTheWhereClause) {
  Store("B1", Gradient(16, 16));
  Store("B2", Gradient(20, 10));
  TPhoto photo(*pool_);
  photo.SetWhere("BarID = 'B2'");
  photo.BarID = "B1";
  EXPECT_EQ(photo.GetWhere(), "BarID = 'B1'");
  ASSERT_EQ(photo.Find(), 0);
  EXPECT_EQ(photo.Image().Width(), 16);

  photo.BarID = "O'Brien";
  EXPECT_EQ(photo.GetWhere(), "BarID = 'O''Brien'");
  EXPECT_EQ(photo.Find(), -1);
}

// A blob that does not decode still lets the row load. Find returns 0 and IsEmpty is false because
// bytes are present, but Image() is empty. ImageError names the bar code and the decoder's reason.
// DecodeFor throws and leaves its target empty. Inserting under a new bar code writes the blob
// unchanged, and a later good find clears ImageError.
TEST_F(PhotoTest, UndecodablePhotoLoadsWithoutItsPictureAndIsCopiedAsItIs) {
  const std::vector<unsigned char> huge = test::WithClaimedSize(Gradient(16, 16).SaveToBytes(), 8000, 8000);
  const struct {
    const char* name;
    std::string hex;
    const char* reason;
  } cases[] = {
      {"not a JPEG", "6E6F74206A706567", "Not a JPEG file"},
      {"a header claiming 8000 x 8000", test::Hex(huge), "JPEG 图像过大"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty table, so the one C9 row is the one found.
    Exec("delete from TJPhoto; insert into TJPhoto (BarID, Operator, Photo) values ('C9', 'x', " +
         Blob(c.hex) + ")");
    TPhoto photo(*pool_);
    photo.BarID = "C9";
    ASSERT_EQ(photo.Find(), 0);  // the row loads: the examinee shows without the picture
    EXPECT_EQ(photo.Operator, "x");
    EXPECT_FALSE(photo.IsEmpty());
    EXPECT_TRUE(photo.Image().IsEmpty());
    EXPECT_NE(photo.ImageError().find("C9"), std::string::npos) << photo.ImageError();
    EXPECT_NE(photo.ImageError().find(c.reason), std::string::npos) << photo.ImageError();
    TJpegImage shown;
    EXPECT_THROW(photo.DecodeFor(120, 160, shown), Exception);
    EXPECT_TRUE(shown.IsEmpty());

    // written under another bar code, byte for byte
    photo.BarID = "C10";
    photo.Insert(true);
    EXPECT_EQ(PhotoHex("C10"), c.hex);
    EXPECT_EQ(PhotoHex("C9"), c.hex);

    // the object stays usable
    Store("B1", Gradient(16, 16));
    EXPECT_EQ(photo.FindByBarID("B1"), 0);
    EXPECT_EQ(photo.Image().Width(), 16);
    EXPECT_EQ(photo.ImageError(), "");
    Exec("delete from TJPhoto");
  }
}

// DecodeFor scales to the box as the image does: 400x300 in a 100x100 box gives 1/4, or 100x75.
// After a failed find it returns false and empties the target.
TEST_F(PhotoTest, DecodedForTheBoxItIsShownIn) {
  Store("B1", Gradient(400, 300));
  TPhoto photo(*pool_);
  ASSERT_EQ(photo.FindByBarID("B1"), 0);
  TJpegImage shown;
  ASSERT_TRUE(photo.DecodeFor(100, 100, shown));
  EXPECT_EQ(shown.Width(), 100);
  EXPECT_EQ(shown.Height(), 75);
  EXPECT_EQ(photo.FindByBarID("none"), -1);
  EXPECT_FALSE(photo.DecodeFor(100, 100, shown));
  EXPECT_TRUE(shown.IsEmpty());
}

// Without a bar code, Insert and Update both throw ETJDBException and write nothing. The final
// insert on the same object writes exactly one row, so neither refused write was left queued.
TEST_F(PhotoTest, WritesWithoutBarIDAreRefused) {
  TPhoto photo(*pool_);
  photo.SetImage(Gradient(8, 8));
  for (bool update : {false, true}) {
    SCOPED_TRACE(update);
    try {
      update ? photo.Update(true) : photo.Insert(true);
      FAIL() << "written without a bar code";
    } catch (const ETJDBException& e) {
      EXPECT_STREQ(e.what(), "未指定条码号");
    }
  }
  EXPECT_EQ(Count("TJPhoto"), 0);

  // Nothing was left queued for the next write.
  photo.BarID = "B1";
  photo.Insert(true);
  EXPECT_EQ(Count("TJPhoto"), 1);
}

// A second row for an existing bar code fails, the error reaches the caller, and the count stays
// at 1.
TEST_F(PhotoTest, FailedInsertReachesTheCallerAndWritesNothing) {
  Store("B1", Gradient(8, 8));
  TPhoto photo(*pool_);
  photo.BarID = "B1";  // already has a row
  EXPECT_THROW(photo.Insert(true), Exception);
  EXPECT_EQ(Count("TJPhoto"), 1);
}

// Insert(true) begins its own transaction, so it throws while one is already open. After the
// rollback, an insert for B2 writes only its own row: one row in total, and it is B2's.
TEST_F(PhotoTest, AWriteRefusedInsideATransactionIsNotRunLater) {
  TPhoto photo(*pool_);
  photo.BarID = "B1";
  photo.SetImage(Gradient(8, 8));
  photo.TBaseDBObject::Operator().BeginTrans();
  EXPECT_THROW(photo.Insert(true), EDBException);  // its own transaction cannot begin
  photo.TBaseDBObject::Operator().RollbackTrans();
  EXPECT_EQ(Count("TJPhoto"), 0);
  // the next write runs its own statement only, not the refused one again
  photo.BarID = "B2";
  EXPECT_EQ(photo.Insert(true), 0);
  EXPECT_EQ(Count("TJPhoto"), 1);
  EXPECT_EQ(Count("TJPhoto", "BarID = 'B2'"), 1);
}

// LoadList(where, list, max) appends at most max rows, and -1 lifts the limit. Here 2 of 3 rows
// come first, then all 3 more (5 in all), and a filter that matches nothing leaves the list as it
// was. The widths summing to 30 show that each appended photo was decoded.
TEST_F(PhotoTest, LoadListAppendsUpToMaxCount) {
  Store("B1", Gradient(8, 8));
  Store("B2", Gradient(10, 8));
  Store("B3", Gradient(12, 8));
  TPhoto reader(*pool_);
  TDBObjectList list;
  EXPECT_EQ(reader.LoadList("BarID like 'B%'", list, 2), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_FALSE(list.ItemAs<TPhoto>(0)->IsEmpty());

  EXPECT_EQ(reader.LoadList("1=1", list, -1), 0);  // appended, not replaced
  ASSERT_EQ(list.Count(), 5);
  int widths = 0;
  for (int i = 2; i < 5; ++i) widths += list.ItemAs<TPhoto>(i)->Image().Width();
  EXPECT_EQ(widths, 8 + 10 + 12);

  EXPECT_EQ(reader.LoadList("BarID = 'none'", list, -1), 0);
  EXPECT_EQ(list.Count(), 5);
}

// Closing the data set releases it and empties the picture.
TEST_F(PhotoTest, CloseDataSetEmptiesTheImage) {
  Store("B1", Gradient(8, 8));
  TPhoto photo(*pool_);
  ASSERT_EQ(photo.FindByBarID("B1"), 0);
  photo.CloseDataSet();
  EXPECT_TRUE(photo.IsEmpty());
  EXPECT_EQ(photo.GetDataSet(), nullptr);
}

// GetPhoto returns the one photo object the holder owns and loads it by the holder's current bar
// code. B2 has no row, so the same object comes back empty, but it carries B2.
TEST_F(PhotoTest, HolderFindsThePhotoOfItsBarCode) {
  Store("B1", Gradient(16, 12));
  TPhotoProxy holder(*pool_);
  holder.BarID = "B1";
  TPhoto* photo = holder.GetPhoto();
  ASSERT_NE(photo, nullptr);
  EXPECT_FALSE(photo->IsEmpty());
  EXPECT_EQ(photo->Image().Width(), 16);

  holder.BarID = "B2";
  EXPECT_EQ(holder.GetPhoto(), photo);  // one photo object, owned by the holder
  EXPECT_TRUE(photo->IsEmpty());
  EXPECT_EQ(photo->BarID, "B2");
}

}  // namespace
}  // namespace korva
