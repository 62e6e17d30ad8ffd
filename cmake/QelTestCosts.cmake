# The tests that run far longer than most, with about how many seconds each
# takes on a two-core machine running four jobs (scripts/test there): ctest
# starts the tests of the highest COST first when it has no times of an
# earlier run, as in a clean clone, and the others in the order they are
# declared. Without these the long ones would start among the last and run
# on alone at the end. The names are the tests' whole names (regexes).
# A windowed session needs the whole machine's jobs and starts only once
# nothing else runs; the soak seeds and the headless cabinets mostly wait on
# their programs' clocks, so they start first, beside the rest: the seeds,
# then the center's long picture tests, which keep the processors busy,
# then the late link's and the board error's cabinets and the liveness cabinet
# that plays two rounds of a center started again, in the first jobs that
# come free. Each of these claims one job: a test that claims more waits
# until as many are free at once, which, while tests of one job remain, is
# only at the end of the run.
qel_cost(600 "programs\\.Seeds/Soak\\.Seed/[0-9]+")
qel_cost(300 "programs\\.(PlaySession|CabinetSession)\\..*")
qel_cost(200 "game_center\\.Center(Frame|Program|JackpotProgram|SeaBattle|BossProgram)Gl")
qel_cost(100 "programs\\.LateLink\\..*" "programs\\.SoakBoardError\\..*" "programs\\.CabinetLiveness\\.ACenterKilledWithABallOnALuckyLifter.*")
qel_cost(60 "programs\\.CabinetLamps\\..*" "programs\\.CabinetModes\\..*" "programs\\.CabinetRoutes\\..*"
         "tools_shader_builder\\.RootPackage.*" "game_satellite\\.Mini3Return")
qel_cost(40 "engine_collision\\.ContactQuery" "tools_shader_builder\\.(ShaderCompose|StagesCompose|CompileJobs)")
qel_cost(25 "game_satellite\\.(Mini2Return|MinigameReturn6)" "programs\\.CenterSound\\..*" "programs\\.SatelliteRun\\..*" "programs\\.ProgramsTest\\.TheCabinetOfTheRunScript.*"
         "tools_shader_builder\\.Stages"
         "engine_collision\\.CollisionCastTest" "engine_world\\.Choices/WaterCombosWalk")
