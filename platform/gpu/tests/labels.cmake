qel_label(gl "GlDraw\\..*" "GlNoEgl\\..*" "GlWindows\\..*")
qel_label(display "GlWindows\\..*")
qel_label(process "GlWindows\\..*" "GlNoEgl\\..*")
