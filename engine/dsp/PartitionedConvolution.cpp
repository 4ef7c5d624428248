#include "engine/dsp/PartitionedConvolution.h"

#include <algorithm>
#include <cstdint>

namespace
{
// The longest partition. Longer ones save multiplies but their transforms cost as much in cache
// misses (measured: 8192 is the fastest at 512-sample blocks), and the framework's fallback
// transform would take heap memory above 16384 points.
constexpr int largestPartition = 8192;
constexpr int smallestHead = 32;

int orderOf (int fftSize) noexcept
{
    int order = 0;
    while ((1 << order) < fftSize)
        ++order;
    return order;
}

int nextPartition (int p) noexcept
{
    return std::max (p, std::min (4 * p, largestPartition));
}

// y += x h over bins complex values held as separate real and imaginary rows.
void multiplyAdd (float* __restrict yr, float* __restrict yi, const float* __restrict xr, const float* __restrict xi,
                  const float* __restrict hr, const float* __restrict hi, int bins) noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        yr[k] += xr[k] * hr[k] - xi[k] * hi[k];
        yi[k] += xr[k] * hi[k] + xi[k] * hr[k];
    }
}
} // namespace

//==============================================================================
// count spectra of one transform size, each as a row of real parts and a row of imaginary parts.
struct PartitionedConvolution::Segments
{
    std::vector<float> re, im;
    int bins = 0;
    int count = 0;

    void allocate (int numSpectra, int numBins)
    {
        count = numSpectra;
        bins = numBins;
        re.assign ((size_t) (count * bins), 0.0f);
        im.assign ((size_t) (count * bins), 0.0f);
    }

    float* realRow (int i) noexcept { return re.data() + (size_t) (i * bins); }
    float* imagRow (int i) noexcept { return im.data() + (size_t) (i * bins); }

    void clear() noexcept
    {
        std::fill (re.begin(), re.end(), 0.0f);
        std::fill (im.begin(), im.end(), 0.0f);
    }

    // work holds a real-only forward transform (interleaved, bins values).
    void take (int i, const float* work) noexcept
    {
        float* r = realRow (i);
        float* m = imagRow (i);
        for (int k = 0; k < bins; ++k)
        {
            r[k] = work[2 * k];
            m[k] = work[2 * k + 1];
        }
    }

    // Partitions of p samples of the response from offset on, each transformed at 2p points.
    void transformPartitions (RealFft& fft, const float* response, int length, int offset, int p,
                              int numPartitions, std::vector<float>& work)
    {
        allocate (numPartitions, p + 1);
        for (int m = 0; m < numPartitions; ++m)
        {
            std::fill (work.begin(), work.end(), 0.0f);
            const int from = offset + m * p;
            const int n = std::max (0, std::min (p, length - from));
            std::copy (response + from, response + from + n, work.begin());
            fft.forward (work.data());
            take (m, work.data());
        }
    }

    void give (int i, float* work) noexcept
    {
        const float* r = realRow (i);
        const float* m = imagRow (i);
        for (int k = 0; k < bins; ++k)
        {
            work[2 * k] = r[k];
            work[2 * k + 1] = m[k];
        }
    }
};

//==============================================================================
// The head: uniform partitions of the block size, overlap-add, recomputed on every call so the
// samples of a block still being filled come out at once.
struct PartitionedConvolution::Head
{
    Segments response;
    Segments history;   // input spectra, newest at `newest`
    Segments sum;       // row 0: older partitions' part of this block; row 1: the full result
    std::vector<float> block;   // this block's input, zero-padded to 2p
    std::vector<float> overlap; // second half of the previous block's result
    std::vector<float> work;
    int p = 0;
    int newest = 0;

    void prepare (const float* r, int length, int partition, int coverage, RealFft& fft)
    {
        p = partition;
        work.assign ((size_t) (4 * p), 0.0f);
        const int count = std::max (1, (coverage + p - 1) / p);
        response.transformPartitions (fft, r, std::min (length, coverage), 0, p, count, work);
        history.allocate (count, p + 1);
        sum.allocate (2, p + 1);
        block.assign ((size_t) (2 * p), 0.0f);
        overlap.assign ((size_t) p, 0.0f);
        reset();
    }

    void reset() noexcept
    {
        history.clear();
        sum.clear();
        std::fill (block.begin(), block.end(), 0.0f);
        std::fill (overlap.begin(), overlap.end(), 0.0f);
        newest = 0;
    }

    // Called when a new block starts: the older blocks' part of its result.
    void startBlock() noexcept
    {
        const int count = response.count;
        newest = newest + 1 < count ? newest + 1 : 0;
        float* yr = sum.realRow (0);
        float* yi = sum.imagRow (0);
        std::fill (yr, yr + sum.bins, 0.0f);
        std::fill (yi, yi + sum.bins, 0.0f);
        for (int m = 1; m < count; ++m)
        {
            int slot = newest - m;
            if (slot < 0)
                slot += count;
            multiplyAdd (yr, yi, history.realRow (slot), history.imagRow (slot), response.realRow (m),
                         response.imagRow (m), sum.bins);
        }
    }

    // Adds the output for block positions [fill, fill + n) to out, the input already in block.
    void render (int fill, int n, float* out, RealFft& fft) noexcept
    {
        std::copy (block.begin(), block.end(), work.begin());
        std::fill (work.begin() + 2 * p, work.end(), 0.0f);
        fft.forward (work.data());
        history.take (newest, work.data());

        const int bins = sum.bins;
        float* yr = sum.realRow (1);
        float* yi = sum.imagRow (1);
        std::copy (sum.realRow (0), sum.realRow (0) + bins, yr);
        std::copy (sum.imagRow (0), sum.imagRow (0) + bins, yi);
        multiplyAdd (yr, yi, history.realRow (newest), history.imagRow (newest), response.realRow (0),
                     response.imagRow (0), bins);
        sum.give (1, work.data());
        fft.inverse (work.data());

        for (int i = 0; i < n; ++i)
            out[i] += work[(size_t) (fill + i)] + overlap[(size_t) (fill + i)];
    }

    // After the block's last render: keep the tail of its result and clear the input.
    void endBlock() noexcept
    {
        std::copy (work.begin() + p, work.begin() + 2 * p, overlap.begin());
        std::fill (block.begin(), block.end(), 0.0f);
    }
};

//==============================================================================
// A delayed stage: partitions of p samples covering the response from 2p on, overlap-save. Each
// period's block is transformed, multiplied with every partition and transformed back during the
// following period, a share of that work at every head block.
struct PartitionedConvolution::Stage
{
    Segments response;
    Segments history;
    Segments sum;
    std::vector<float> window;   // the previous and the current block
    std::vector<float> pending;  // the window whose result is being computed
    std::vector<float> output;   // this period's output
    std::vector<float> next;     // the next period's output
    std::vector<float> work;
    int p = 0;
    int newest = 0;
    int tasksDone = 0;

    int taskCount() const noexcept { return response.count + 2; }

    void prepare (const float* r, int length, int partition, int offset, int count, RealFft& fft)
    {
        p = partition;
        work.assign ((size_t) (4 * p), 0.0f);
        response.transformPartitions (fft, r, length, offset, p, count, work);
        history.allocate (count, p + 1);
        sum.allocate (1, p + 1);
        window.assign ((size_t) (2 * p), 0.0f);
        pending.assign ((size_t) (2 * p), 0.0f);
        output.assign ((size_t) p, 0.0f);
        next.assign ((size_t) p, 0.0f);
        reset();
    }

    void reset() noexcept
    {
        history.clear();
        sum.clear();
        for (auto* v : { &window, &pending, &output, &next })
            std::fill (v->begin(), v->end(), 0.0f);
        newest = 0;
        tasksDone = taskCount(); // nothing pending
    }

    void runTask (int task, RealFft& fft) noexcept
    {
        const int count = response.count;
        const int bins = sum.bins;

        if (task == 0)
        {
            newest = newest + 1 < count ? newest + 1 : 0;
            std::copy (pending.begin(), pending.end(), work.begin());
            std::fill (work.begin() + 2 * p, work.end(), 0.0f);
            fft.forward (work.data());
            history.take (newest, work.data());
            std::fill (sum.re.begin(), sum.re.end(), 0.0f);
            std::fill (sum.im.begin(), sum.im.end(), 0.0f);
        }
        else if (task <= count)
        {
            const int m = task - 1;
            int slot = newest - m;
            if (slot < 0)
                slot += count;
            multiplyAdd (sum.realRow (0), sum.imagRow (0), history.realRow (slot), history.imagRow (slot),
                         response.realRow (m), response.imagRow (m), bins);
        }
        else
        {
            sum.give (0, work.data());
            fft.inverse (work.data());
            std::copy (work.begin() + p, work.begin() + 2 * p, next.begin());
        }
    }

    // At the end of each head block: catch up to the share of the work due by now (fill samples
    // of the period done), and at the period's end swap in the finished output and start the next.
    void tick (int fill, RealFft& fft) noexcept
    {
        const int total = taskCount();
        const int due = (int) (((int64_t) total * fill + p - 1) / p);
        while (tasksDone < std::min (due, total))
            runTask (tasksDone++, fft);

        if (fill == p)
        {
            std::swap (output, next);
            std::copy (window.begin(), window.end(), pending.begin());
            std::copy (window.begin() + p, window.end(), window.begin());
            tasksDone = 0;
        }
    }
};

//==============================================================================
struct PartitionedConvolution::Channel
{
    Head head;
    std::vector<Stage> stages;
    std::vector<float> input; // this chunk's input, as the output overwrites it
};

PartitionedConvolution::PartitionedConvolution() = default;
PartitionedConvolution::~PartitionedConvolution() = default;

void PartitionedConvolution::prepare (const juce::AudioBuffer<float>& response, int maxBlockSize)
{
    responseLength = std::max (1, response.getNumSamples());
    headSize = smallestHead;
    while (headSize < maxBlockSize)
        headSize *= 2;

    // The stages' partition sizes and where each begins; the last runs to the response's end.
    struct Layout { int partition, offset, count; };
    std::vector<Layout> layout;
    int p = nextPartition (headSize);
    const int headCoverage = std::min (responseLength, 2 * p);
    int offset = 2 * p;
    while (offset < responseLength)
    {
        const int following = nextPartition (p);
        const int end = following == p ? responseLength : std::min (responseLength, 2 * following);
        layout.push_back ({ p, offset, (end - offset + p - 1) / p });
        offset = end;
        p = following;
    }

    ffts.clear();
    ffts.push_back (std::make_unique<RealFft> (orderOf (2 * headSize)));
    for (const auto& l : layout)
        ffts.push_back (std::make_unique<RealFft> (orderOf (2 * l.partition)));

    stagePartition.clear();
    for (const auto& l : layout)
        stagePartition.push_back (l.partition);
    stageFill.assign (layout.size(), 0);

    channels.clear();
    const int responseChannels = std::max (1, response.getNumChannels());
    for (int c = 0; c < 2; ++c)
    {
        auto channel = std::make_unique<Channel>();
        std::vector<float> r ((size_t) responseLength, 0.0f);
        if (response.getNumChannels() > 0 && response.getNumSamples() > 0)
            std::copy_n (response.getReadPointer (std::min (c, responseChannels - 1)), response.getNumSamples(), r.begin());
        else
            r[0] = 1.0f;

        channel->head.prepare (r.data(), responseLength, headSize, headCoverage, *ffts[0]);
        channel->stages.resize (layout.size());
        for (size_t s = 0; s < layout.size(); ++s)
            channel->stages[s].prepare (r.data(), responseLength, layout[s].partition, layout[s].offset,
                                        layout[s].count, *ffts[s + 1]);
        channel->input.assign ((size_t) headSize, 0.0f);
        channels.push_back (std::move (channel));
    }

    reset();
}

void PartitionedConvolution::reset() noexcept
{
    for (auto& channel : channels)
    {
        channel->head.reset();
        for (auto& stage : channel->stages)
            stage.reset();
    }
    headFill = 0;
    std::fill (stageFill.begin(), stageFill.end(), 0);
}

void PartitionedConvolution::process (float* const* io, int numChannels, int numSamples) noexcept
{
    if (channels.empty() || numSamples <= 0)
        return;

    numChannels = std::min (numChannels, 2);
    for (int start = 0; start < numSamples;)
    {
        const int n = std::min (numSamples - start, headSize - headFill);
        processChunk (io, numChannels, start, n);
        start += n;
    }
}

void PartitionedConvolution::processChunk (float* const* io, int numChannels, int start, int n) noexcept
{
    const bool blockStarts = headFill == 0;

    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = *channels[(size_t) c];
        float* x = io[c] + start;
        float* in = channel.input.data();
        std::copy (x, x + n, in);
        std::fill (x, x + n, 0.0f);

        auto& head = channel.head;
        std::copy (in, in + n, head.block.begin() + headFill);
        if (blockStarts)
            head.startBlock();
        head.render (headFill, n, x, *ffts[0]);

        // Stage periods are whole numbers of head blocks, so a chunk never crosses one.
        for (size_t s = 0; s < channel.stages.size(); ++s)
        {
            auto& stage = channel.stages[s];
            const int fill = stageFill[s];
            std::copy (in, in + n, stage.window.begin() + stage.p + fill);
            const float* y = stage.output.data() + fill;
            for (int i = 0; i < n; ++i)
                x[i] += y[i];
        }
    }

    activeChannels = numChannels;
    headFill += n;
    for (auto& fill : stageFill)
        fill += n;

    if (headFill == headSize)
        tick();
}

void PartitionedConvolution::tick() noexcept
{
    headFill = 0;
    for (int c = 0; c < activeChannels; ++c)
    {
        auto& channel = *channels[(size_t) c];
        channel.head.endBlock();
        for (size_t s = 0; s < channel.stages.size(); ++s)
            channel.stages[s].tick (stageFill[s], *ffts[s + 1]);
    }

    for (size_t s = 0; s < stageFill.size(); ++s)
        if (stageFill[s] == stagePartition[s])
            stageFill[s] = 0;
}
