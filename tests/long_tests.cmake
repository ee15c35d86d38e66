# Read by ctest after the test programs' discovered tests: what each of the long tests
# costs, so that a run on few cores starts them first and the short tests fill the gaps.
# ctest learns the times of a tree's tests from its own runs (Testing/Temporary); a fresh
# tree has none, and would start the tests in the order they are listed, leaving one
# long window test to run alone at the end.
#
# The tests whose suite ends in "Window" open a window under Xvfb, most of them start the
# program, all under the sanitizers: each takes tens of seconds where the others take
# well under one.
foreach(program client platform cli)
  foreach(test IN LISTS zarn_${program}_tests_TESTS)
    if(test MATCHES "^[A-Za-z0-9_]*Window\\.")
      set_tests_properties(${test} PROPERTIES COST 20)
    endif()
  endforeach()
endforeach()

# The longest of them, and the longest of the other tests (a suite's name stands for
# the suite's tests, which run as one process), in seconds of a sanitizer run on two
# cores; a run on a busy machine takes longer, but in much the same order. The suites
# named here keep a process of their own; the other short suites share one with a few
# more (cmake/zarn_test_suites.cmake).
set(zarn_long_tests
  DragonWindow.TheFightsCardsShowAndTheSkyStaysWithItsSettingOff 33
  ScreensWindow.ChatLinesShowAndFadeAndTheChatSendsALineAndACompletedCommand 28
  GameAudioWindow.TheCaptureIsTheJingleAfterLeadingSilenceAndVolume50HalvesIt 20
  PlaySoundsWindow.TheServersSoundsPlayAtTheirGainAndPanAndStopWhenTold 20
  NeighboursWindow.OtherPlayersWearTheirSkinAndCapeBesideAPainting 44
  BlockEntityWindow.ChestSignBannerAndBellShowTheirColoursAndMoveOnTheirBlockEvents 32
  WornWindow.DyedArmourLeashDroppedStackAndHeldItemShow 26
  HandWindow.TheBareArmShowsInTheSkinsColourUntilTheSpectatorModeHidesIt 26
  MobsWindow.ZombieBabyZombieAndRedSheepShowTheirColoursAndTheWoolItsDye 25
  SetupCommand 54
  DiscordGame 28
  DiscordThread 21
  LocalWorldRun 21
  GameConnection 16
  Mix 40
  WorldScene 33
  EffectsGl 31
  LocalServerTest.BadBytesAndFloodsDoNotStallTheServer 8
  OverlayGl 28
  ScreenshotGallery 28
  HandScene 28
  JsonDifferential 26
  StaleServerTest.AWorldHeldByAnotherProgramIsReportedAfterTheWait 17
  StaleServerTest.TheSearchKillsAStandInWithoutServerPidAndSparesMyWorld2AndSleep 12
  MinimapPage 22
  Zip 21
  MeshProperty 19
  WorldRenderer 18
  VorbisReference 18
  Scenarios/LauncherProgram.Scenario/idle 18
  Scenarios/InstallerProgram.Scenario/uninstall 14
  Scenarios/LauncherProgram.Scenario/threestarts 10
  LauncherBrowser 32
  InstallerBrowser 15
  BlockTableCache 14
  MsSignin 14
  WorldMapImage 12
  DejaVu/AgainstFreeType 11
  Inflate 9
  EntityModelsSetup 8
  ChatAddonRun 7
  ServerList 7
  LoadingScreen 7
  RecipeBookData 6
  LocalServerWatch 6
  ItemModelsFixture 6
  Boot 6
  SectionPool 5
  WindowInput 5
  ChunkDecode 5
  ServerStatusPing 4)
# Every test program's list of its ctest names (<program>_TESTS): a name that is not
# there is left alone, as the Windows tree, which registers each test apart, has
# none of the suites' names.
get_cmake_property(zarn_lists VARIABLES)
list(FILTER zarn_lists INCLUDE REGEX "^zarn_[a-z]+_tests_TESTS$")
set(zarn_all_tests)
foreach(list IN LISTS zarn_lists)
  list(APPEND zarn_all_tests ${${list}})
endforeach()
while(zarn_long_tests)
  list(POP_FRONT zarn_long_tests test cost)
  list(FIND zarn_all_tests "${test}" found)
  if(found GREATER -1)
    set_tests_properties(${test} PROPERTIES COST ${cost})
  endif()
endwhile()
