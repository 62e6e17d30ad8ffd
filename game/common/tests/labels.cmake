qel_label(net "RecordNodeHostsTest\\..*")
qel_label(process "RecordNodeHostsTest\\..*")
