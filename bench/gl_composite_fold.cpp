// The cost on the software rasteriser of the scene composite's one pass a
// pixel where nothing is laid over the scene: the range-compressed scene
// image (colour over its scale, the scale in alpha) written to an sRGB
// display target with the decode folded into the encoding. Side by side:
//  - FilteredPower: the pass as it was, a filtered read and the scale's
//    power a pixel (the reference);
//  - FilteredTable: the filtered read and the table of the 256 scale
//    bytes' powers;
//  - TexelTable: the pass as the shader package has it now, the nearest
//    texel (the composite reads its image texel for texel) and the table;
//  - FilteredRead, TexelRead: the read alone (the floor of each).
// One 1280 x 720 full-screen pass a frame into an RGBA8 target from an
// image whose scale bytes are 255 (colours the range holds as they are) on
// half of the rows and every byte on the rest; finished (glFinish) each
// frame, process CPU time (the driver's threads too). On llvmpipe, held to
// one core: `LP_NUM_THREADS=0 taskset -c 5 build/default/bench/bench_gl_composite_fold`.
#define GL_GLEXT_PROTOTYPES 1
#include "bench/SurfacelessGl.h"

#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// One triangle that covers the screen, made from the vertex number alone: ids 0, 1 and 2 give
// (-1,-1), (3,-1) and (-1,3), with vUv (0,0), (2,0) and (0,2). Clipping to the viewport leaves
// exactly the part where vUv runs from 0 to 1, so no vertex buffer is needed.
const char* kVertex = "#version 450 core\n"
                      "layout(location = 0) out vec2 vUv;\n"
                      "void main() { vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
                      "    gl_Position = vec4(p, 0.5, 1.0); vUv = p * 0.5 + 0.5; }\n";

// Common start of the pixel shaders. Vertex and pixel stage are separate programs, so vUv is
// matched by its location 0, which has to agree with kVertex; binding 0 is the texture unit used
// in drawComposite. The strings below are built from this one when the program starts, in order of
// definition, so it has to stay above them.
const std::string kHead = "#version 450 core\n"
                          "layout(binding = 0) uniform sampler2D tScene;\n"
                          "layout(location = 0) in vec2 vUv;\n"
                          "layout(location = 0) out vec4 oColour;\n";

// Multiplies the colour by alpha to the power -1/2.2. The lower bound of 1/255 keeps an alpha of 0
// finite: it gets the same factor as byte 1, about 12.41. An alpha of 1 gives the factor 1 and
// leaves the colour as it is.
const std::string kPower = kHead +
    "void main() { vec4 c = textureLod(tScene, vUv, 0.0);\n"
    "    oColour = vec4(clamp(c.rgb * pow(max(c.a, 1.0 / 255.0), -1.0 / 2.2), 0.0, 1.0), 1.0); }\n";

// Entry b holds (max(b, 1) / 255) to the power -1/2.2, the factor kPower works out: entries 0 and
// 1 are equal, entry 128 is about 1.368 and entry 255 is 1. The index adds 0.5 before int() cuts
// off the fraction, so a byte that comes back as 127.9999 still finds entry 128. Alpha lies
// between 0 and 1, so the index stays within 0 to 255 (1.0 gives 255.5, cut to 255). A filtered
// alpha between two bytes takes the nearer entry.
const std::string kTable = kHead +
    "const float kScale[256] = float[256](\n"
    "12.41314697265625, 12.41314697265625, 9.058370590209961, 7.53370475769043, 6.610255718231201, 5.972666263580322, "
    "5.497646331787109, 5.125620365142822,\n"
    "4.823768615722656, 4.572306156158447, 4.358493804931641, 4.173703670501709, 4.011852741241455, "
    "3.8685126304626465, 3.740370512008667, 3.6248910427093506,\n"
    "3.520097017288208, 3.424419403076172, 3.336595058441162, 3.255594253540039, 3.180567502975464, 3.110807418823242, "
    "3.0457186698913574, 2.9847962856292725,\n"
    "2.927609443664551, 2.8737874031066895, 2.8230085372924805, 2.774993658065796, 2.7294981479644775, "
    "2.6863062381744385, 2.645228147506714, 2.6060948371887207,\n"
    "2.568755865097046, 2.533076524734497, 2.4989359378814697, 2.4662256240844727, 2.434846878051758, "
    "2.4047112464904785, 2.375737428665161, 2.3478519916534424,\n"
    "2.3209874629974365, 2.2950825691223145, 2.270080804824829, 2.2459301948547363, 2.2225828170776367, "
    "2.1999948024749756, 2.1781253814697266, 2.1569368839263916,\n"
    "2.1363940238952637, 2.116464376449585, 2.0971176624298096, 2.0783257484436035, 2.0600624084472656, "
    "2.0423028469085693, 2.025024175643921, 2.008204460144043,\n"
    "1.9918240308761597, 1.9758635759353638, 1.9603053331375122, 1.9451323747634888, 1.9303289651870728, "
    "1.9158802032470703, 1.9017717838287354, 1.8879905939102173,\n"
    "1.8745239973068237, 1.86135995388031, 1.8484872579574585, 1.835895299911499, 1.8235735893249512, "
    "1.81151282787323, 1.799703598022461, 1.7881371974945068,\n"
    "1.7768054008483887, 1.7657002210617065, 1.7548141479492188, 1.7441399097442627, 1.7336708307266235, "
    "1.7234001159667969, 1.7133216857910156, 1.7034293413162231,\n"
    "1.6937175989151, 1.684180736541748, 1.6748137474060059, 1.6656113862991333, 1.6565688848495483, "
    "1.6476815938949585, 1.6389451026916504, 1.6303552389144897,\n"
    "1.6219077110290527, 1.6135987043380737, 1.605424404144287, 1.5973811149597168, 1.5894653797149658, "
    "1.5816738605499268, 1.5740032196044922, 1.5664503574371338,\n"
    "1.5590121746063232, 1.5516860485076904, 1.5444687604904175, 1.5373579263687134, 1.5303508043289185, "
    "1.5234447717666626, 1.5166375637054443, 1.5099267959594727,\n"
    "1.5033100843429565, 1.496785283088684, 1.4903501272201538, 1.4840028285980225, 1.4777411222457886, "
    "1.4715633392333984, 1.4654673337936401, 1.45945143699646,\n"
    "1.4535138607025146, 1.447652816772461, 1.4418668746948242, 1.4361541271209717, 1.4305132627487183, "
    "1.4249427318572998, 1.4194409847259521, 1.4140067100524902,\n"
    "1.40863835811615, 1.4033347368240356, 1.3980945348739624, 1.3929163217544556, 1.3877990245819092, "
    "1.3827414512634277, 1.3777424097061157, 1.3728007078170776,\n"
    "1.3679152727127075, 1.3630850315093994, 1.3583089113235474, 1.353585958480835, 1.3489152193069458, "
    "1.344295620918274, 1.3397263288497925, 1.3352062702178955,\n"
    "1.3307347297668457, 1.3263107538223267, 1.321933388710022, 1.3176020383834839, 1.313315749168396, "
    "1.309073805809021, 1.304875373840332, 1.3007196187973022,\n"
    "1.2966060638427734, 1.2925337553024292, 1.2885020971298218, 1.2845104932785034, 1.2805581092834473, "
    "1.2766444683074951, 1.2727687358856201, 1.268930435180664,\n"
    "1.2651289701461792, 1.2613637447357178, 1.2576340436935425, 1.2539395093917847, 1.250279426574707, "
    "1.2466533184051514, 1.24306058883667, 1.239500880241394,\n"
    "1.235973596572876, 1.232478141784668, 1.2290141582489014, 1.225581169128418, 1.2221786975860596, "
    "1.2188061475753784, 1.2154632806777954, 1.2121496200561523,\n"
    "1.208864688873291, 1.2056080102920532, 1.2023792266845703, 1.1991780996322632, 1.1960039138793945, "
    "1.1928565502166748, 1.1897355318069458, 1.1866405010223389,\n"
    "1.1835709810256958, 1.180526852607727, 1.1775076389312744, 1.1745128631591797, 1.1715424060821533, "
    "1.1685959100723267, 1.165673017501831, 1.1627732515335083,\n"
    "1.1598964929580688, 1.1570425033569336, 1.1542106866836548, 1.1514010429382324, 1.1486132144927979, "
    "1.1458467245101929, 1.1431015729904175, 1.1403772830963135,\n"
    "1.1376736164093018, 1.1349904537200928, 1.1323274374008179, 1.1296842098236084, 1.1270607709884644, "
    "1.1244566440582275, 1.1218717098236084, 1.1193056106567383,\n"
    "1.1167582273483276, 1.1142293214797974, 1.1117186546325684, 1.109226107597351, 1.1067512035369873, "
    "1.104293942451477, 1.1018540859222412, 1.0994312763214111,\n"
    "1.0970255136489868, 1.0946365594863892, 1.092264175415039, 1.0899081230163574, 1.0875681638717651, "
    "1.0852442979812622, 1.0829362869262695, 1.080643892288208,\n"
    "1.0783668756484985, 1.0761052370071411, 1.073858618736267, 1.0716270208358765, 1.0694102048873901, "
    "1.067207932472229, 1.0650200843811035, 1.0628466606140137,\n"
    "1.0606873035430908, 1.0585418939590454, 1.056410312652588, 1.0542923212051392, 1.0521879196166992, "
    "1.0500969886779785, 1.0480191707611084, 1.0459545850753784,\n"
    "1.04390287399292, 1.041864037513733, 1.0398378372192383, 1.0378241539001465, 1.0358229875564575, "
    "1.0338340997695923, 1.0318573713302612, 1.0298925638198853,\n"
    "1.027939796447754, 1.025998830795288, 1.0240695476531982, 1.0221518278121948, 1.0202455520629883, "
    "1.018350601196289, 1.0164668560028076, 1.0145941972732544,\n"
    "1.0127325057983398, 1.010881781578064, 1.0090417861938477, 1.007212519645691, 1.0053937435150146, "
    "1.0035855770111084, 1.0017876625061035, 1.0\n"
    ");\n"
    "void main() { vec4 c = textureLod(tScene, vUv, 0.0);\n"
    "    oColour = vec4(clamp(c.rgb * kScale[int(c.a * 255.0 + 0.5)], 0.0, 1.0), 1.0); }\n";

// No arithmetic on the texel at all: what the other shaders cost above this one, with the same
// filter, is the price of their scaling.
const std::string kRead = kHead + "void main() { oColour = textureLod(tScene, vUv, 0.0); }\n";

// Compiles and links one stage as a separable program. A compile error also leaves the program
// unlinked, so the link status covers both; 0 means failure. Needs a current GL context.
GLuint stage(GLenum kind, const char* text) {
    const GLuint p = glCreateShaderProgramv(kind, 1, &text);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    return ok ? p : 0;
}

// Runs one variant from start to end: its own context, its own textures and its own programs. Only
// the pixel shader and the filter differ between callers, so a difference in the figures comes
// from these two.
void drawComposite(benchmark::State& state, const std::string& pixel, GLint filter = GL_LINEAR) {
    SurfacelessGl gl;
    // The GL calls below need the context that this opens, so nothing may be created before it.
    if (!gl.open(state)) return;
    std::vector<unsigned char> texels(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* t = &texels[(static_cast<size_t>(y) * kWidth + x) * 4];
            // The casts keep the low byte, so the colours repeat every 256 pixels: x = 300 gives
            // 44.
            t[0] = static_cast<unsigned char>(x), t[1] = static_cast<unsigned char>(y);
            t[2] = static_cast<unsigned char>(x + y);
            // Rows 0 to 359 get byte 255, whose factor is 1. Below them the byte rises by 7 from
            // pixel to pixel; 7 and 256 share no factor, so any 256 neighbours in a row go through
            // all 256 values. Row 360 starts with 104, 111, 118. The table is thus read all over
            // and not at one entry.
            t[3] = y < kHeight / 2 ? 255 : static_cast<unsigned char>(x * 7 + y);
        }
    GLuint scene = 0, target = 0, fb = 0, vao = 0, pipeline = 0, sampler = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &scene);
    // A single level, which is all the shaders read (level 0.0).
    glTextureStorage2D(scene, 1, GL_RGBA8, kWidth, kHeight);
    glTextureSubImage2D(scene, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glCreateTextures(GL_TEXTURE_2D, 1, &target);
    // Plain RGBA8 and not an sRGB format: the shader's output already is the encoded value, and GL
    // must not encode it a second time.
    glTextureStorage2D(target, 1, GL_RGBA8, kWidth, kHeight);
    glCreateFramebuffers(1, &fb);
    glNamedFramebufferTexture(fb, GL_COLOR_ATTACHMENT0, target, 0);
    glCreateSamplers(1, &sampler);
    // Image and target have the same size, so each pixel's vUv falls on the centre of a texel (the
    // first at 0.5 / 1280). Linear filtering then gives that texel's value too, but still does the
    // work of blending four, and that work is what the two filter settings compare.
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
    // At the border a linear read also touches texels outside the image; clamping keeps those from
    // wrapping round to the opposite edge.
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLuint vs = stage(GL_VERTEX_SHADER, kVertex), ps = stage(GL_FRAGMENT_SHADER, pixel.c_str());
    // Checked before the loop is entered, so a shader that does not build ends as a reported error
    // and not as a time for drawing nothing.
    if (!vs || !ps) {
        state.SkipWithError("a program did not link");
        return;
    }
    glCreateProgramPipelines(1, &pipeline);
    glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vs);
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, ps);
    glCreateVertexArrays(1, &vao);
    // The state is set again in every frame, the same few calls in each variant, so it adds the
    // same amount to all of them.
    for (auto _ : state) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
        glViewport(0, 0, kWidth, kHeight);
        glBindProgramPipeline(pipeline);
        glBindVertexArray(vao);
        // With blending, depth test and culling off, the triangle overwrites every pixel of the
        // target, which is why no clear is needed.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glBindTextureUnit(0, scene);
        glBindSampler(0, sampler);
        // Three vertices and no attributes, yet the core profile still requires a vertex array
        // object to be bound. One triangle shades each of the 921,600 pixels once, with no inner
        // edge as two triangles would have.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // Waits until the rasteriser is done. Without it an iteration could end with the drawing
        // still queued, and its cost would fall into a later one.
        glFinish();
    }
    const GLuint textures[] = {scene, target};
    glDeleteTextures(2, textures);
    glDeleteFramebuffers(1, &fb);
    glDeleteVertexArrays(1, &vao);
    // The pipeline goes before the programs it refers to, so deleting these below leaves nothing
    // that still holds them.
    glDeleteProgramPipelines(1, &pipeline);
    glDeleteSamplers(1, &sampler);
    glDeleteProgram(vs);
    glDeleteProgram(ps);
}

// The default filter is linear. Compared with the table under the same filter, this shows the cost
// of pow alone.
void BM_CompositeFilteredPower(benchmark::State& state) { drawComposite(state, kPower); }
void BM_CompositeFilteredTable(benchmark::State& state) { drawComposite(state, kTable); }
// The same shader as the one above; only the filter changes, so the difference between the two is
// the cost of filtering.
void BM_CompositeTexelTable(benchmark::State& state) { drawComposite(state, kTable, GL_NEAREST); }
void BM_CompositeFilteredRead(benchmark::State& state) { drawComposite(state, kRead); }
void BM_CompositeTexelRead(benchmark::State& state) { drawComposite(state, kRead, GL_NEAREST); }

// Iterations are chosen by wall time, while the CPU column sums up all threads of the process.
BENCHMARK(BM_CompositeFilteredPower)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_CompositeFilteredTable)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_CompositeTexelTable)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_CompositeFilteredRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_CompositeTexelRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
