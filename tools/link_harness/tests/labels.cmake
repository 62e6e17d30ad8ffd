qel_label(net "LinkHarness\\..*")
qel_label(process "LinkHarness\\..*")
