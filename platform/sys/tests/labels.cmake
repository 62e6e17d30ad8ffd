qel_label(process "InstanceLockTest\\..*" "ProcessTest\\.CommandLineJoinsArgumentsAndQuotesBlankOrEmptyOnes")
