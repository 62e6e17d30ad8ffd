qel_label(net "VxNetSocketTest\\..*" "PeerChannelTest\\..*" "PeerChannelWithoutParent\\..*" "ProtocolLoopbackTest\\..*"
          "TransportLoopbackTest\\..*" "VxNetLanSessionTest\\..*" "VxNetLanSessionHostsTest\\..*"
          "VxNetInterfaceTest\\.FreePortProbe" "VxNetServiceThreadsTest\\..*")
qel_label(netns "VxNetLanSessionHostsTest\\.DiscoveryAcrossALinkThatGoesDown"
          "VxNetLanSessionTest\\.AnUnsendableAnswerLeavesTheHostHearing" "VxNetSocketTest\\.UnreachableDestination")
qel_label(process "VxNetLanSessionHostsTest\\..*" "VxNetLanSessionTest\\.AnUnsendableAnswerLeavesTheHostHearing"
          "VxNetSocketTest\\.UnreachableDestination")
qel_label(net "SessionFlowTest\\..*")
qel_label(process "SessionFlowTest\\..*")
qel_label(net "NetworkSystemTest\\..*")
qel_label(net "SessionNetnsTest\\..*")
qel_label(netns "SessionNetnsTest\\..*")
qel_label(process "SessionNetnsTest\\..*")
qel_label(net "SharedMemoryHostsTest\\..*")
qel_label(process "SharedMemoryHostsTest\\..*")
