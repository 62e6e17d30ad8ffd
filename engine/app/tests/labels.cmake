qel_label(display "ShellTest\\.RealWindowsUnderXvfb.*")
qel_label(process "ShellInstance\\..*" "ShellTest\\.RealWindowsUnderXvfb.*")
qel_label(net "BenchmarkHarnessTest\\..*")
