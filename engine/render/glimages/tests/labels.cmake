qel_label(gl "SkyDrawGl\\..*" "GlDisplayOutput\\..*" "GlPrimitive\\..*" "GlModel\\..*" "GlClear\\..*" "ShadowCubeMarginGl\\..*")
