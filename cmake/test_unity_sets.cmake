# Test files that share unity batches only with the files of their own set (their
# file-local names clash with those of a lower set of their folder), and those that
# compile alone. Every test file not named here is in its folder's first set. Made by
# scripts/test_unity_sets.py; a clash that only a real batch shows (a name of the file
# against one of a header a later file includes first) goes under ALONE by hand.
# A test file keeps its helpers in a namespace named after it, inside its anonymous
# namespace, wherever their names would meet another file's: a folder then needs one set,
# and each later set would be compiled again as batches of its own.
set(ZARN_TEST_UNITY_ALONE
  platform/file_lock_test.cpp
)
