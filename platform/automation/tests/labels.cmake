qel_label(net "AutomationKitTest\\..*")
