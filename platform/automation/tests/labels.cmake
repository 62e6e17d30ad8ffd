qel_label(net "AutomationKitTest\\..*")
qel_label(net "AutomationRemoteTest\\..*")
