#include <gtest/gtest.h>

#include "common/path.h"

TEST(LongPathPrefix, IsFoundAndTakenOffOnlyAtTheStart) {
    EXPECT_TRUE(HasLongPathPrefix(L"\\\\?\\D:\\x"));
    EXPECT_TRUE(HasLongPathPrefix(L"\\\\?\\UNC\\server\\share"));
    EXPECT_FALSE(HasLongPathPrefix(L"D:\\x"));
    EXPECT_FALSE(HasLongPathPrefix(L"\\\\server\\share"));
    EXPECT_FALSE(HasLongPathPrefix(L"\\??\\D:\\x"));
    EXPECT_FALSE(HasLongPathPrefix(L"\\\\?"));
    EXPECT_FALSE(HasLongPathPrefix(L""));
    EXPECT_EQ(WithoutLongPathPrefix(L"\\\\?\\D:\\x"), L"D:\\x");
    EXPECT_EQ(WithoutLongPathPrefix(L"\\\\?\\"), L"");
    EXPECT_EQ(WithoutLongPathPrefix(L"D:\\x\\\\?\\"), L"D:\\x\\\\?\\");
    EXPECT_EQ(std::wstring(kLongPathPrefix) + L"D:\\x", L"\\\\?\\D:\\x");
}

TEST(TrailingBackslash, IsAddedOnce) {
    EXPECT_EQ(WithTrailingBackslash(L"C:\\data"), L"C:\\data\\");
    EXPECT_EQ(WithTrailingBackslash(L"C:\\data\\"), L"C:\\data\\");
    EXPECT_EQ(WithTrailingBackslash(L"C:"), L"C:\\");
    EXPECT_EQ(WithTrailingBackslash(L""), L"\\");
}

TEST(TrailingBackslash, AllAreTakenOffButALoneOne) {
    EXPECT_EQ(WithoutTrailingBackslash(L"C:\\data\\"), L"C:\\data");
    EXPECT_EQ(WithoutTrailingBackslash(L"C:\\data\\\\"), L"C:\\data");
    EXPECT_EQ(WithoutTrailingBackslash(L"C:\\data"), L"C:\\data");
    EXPECT_EQ(WithoutTrailingBackslash(L"C:\\"), L"C:");
    EXPECT_EQ(WithoutTrailingBackslash(L"\\"), L"\\");
}

TEST(FolderOfPath, IsAllBeforeTheLastBackslashAndARootStaysWhole) {
    EXPECT_EQ(FolderOfPath(L"C:\\ProgramData\\Vantorel\\Logs\\night.log"), L"C:\\ProgramData\\Vantorel\\Logs");
    EXPECT_EQ(FolderOfPath(L"C:\\vantorel.exe"), L"C:\\");
    EXPECT_EQ(FolderOfPath(L"\\\\server\\share\\a.log"), L"\\\\server\\share");
    EXPECT_EQ(FolderOfPath(L"night.log"), L"");
}
