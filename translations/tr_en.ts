<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AdvanceParamWidget</name>
    <message>
        <source>参数组</source>
        <translation>Parameter groups</translation>
    </message>
    <message>
        <source>参数编辑</source>
        <translation>Edit parameters</translation>
    </message>
    <message>
        <source>图像放大缩小</source>
        <translation>Image zoom</translation>
    </message>
    <message>
        <source>新密码</source>
        <translation>New</translation>
    </message>
    <message>
        <source>确认密码</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>参数开关</source>
        <translation>Switches</translation>
    </message>
</context>
<context>
    <name>ApplySystemParam</name>
    <message>
        <source>所有相机均未启用，请重新确认要启用的相机</source>
        <translation>No camera is enabled. Please choose the cameras to enable!</translation>
    </message>
    <message>
        <source>角度矫正</source>
        <translation>Angle correction</translation>
    </message>
    <message>
        <source>图像放大缩小</source>
        <translation>Image zoom</translation>
    </message>
</context>
<context>
    <name>CComp_DialogFrame</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CameraParamWidget</name>
    <message>
        <source>曝光时间</source>
        <translation>Exposure</translation>
    </message>
    <message>
        <source>发射率</source>
        <translation>Emissivity</translation>
    </message>
    <message>
        <source>增益调节</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>反射温度</source>
        <translation>Reflected temp.</translation>
    </message>
    <message>
        <source>清晰度</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>大气温度</source>
        <translation>Ambient temp.</translation>
    </message>
    <message>
        <source>真实度</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>温度范围</source>
        <translation>Temp. range</translation>
    </message>
    <message>
        <source>目标距离</source>
        <translation>Distance</translation>
    </message>
    <message>
        <source>启用</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>排序</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>参数开关</source>
        <translation>Switches</translation>
    </message>
    <message>
        <source>水平镜像</source>
        <translation>Mirror horizontally</translation>
    </message>
    <message>
        <source>垂直镜像</source>
        <translation>Mirror vertically</translation>
    </message>
    <message>
        <source>连续采集定时检测</source>
        <translation>Continuous capture</translation>
    </message>
    <message>
        <source>%1 号相机</source>
        <translation>Camera %1</translation>
    </message>
</context>
<context>
    <name>CameraReportForm_Model</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>检测工具</source>
        <translation>Tool</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>Lower</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>Upper</translation>
    </message>
    <message>
        <source>检测值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
</context>
<context>
    <name>CameraWgt_DataWidget</name>
    <message>
        <source>模板数 %1 / %2   %3</source>
        <translation>Templates %1 / %2   %3</translation>
    </message>
</context>
<context>
    <name>CameraWgt_DataWidget_Title</name>
    <message>
        <source>相机%1</source>
        <translation>Camera %1</translation>
    </message>
    <message>
        <source>此相机未启用！</source>
        <translation>This camera is not enabled!</translation>
    </message>
    <message>
        <source>检测中</source>
        <translation>Detecting</translation>
    </message>
    <message>
        <source>检测完</source>
        <translation>Detected</translation>
    </message>
    <message>
        <source>等待中</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>左成品</source>
        <translation>Left product</translation>
    </message>
    <message>
        <source>左模腔</source>
        <translation>Left cavity</translation>
    </message>
    <message>
        <source>右成品</source>
        <translation>Right product</translation>
    </message>
    <message>
        <source>右模腔</source>
        <translation>Right cavity</translation>
    </message>
    <message>
        <source>成品</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>模腔</source>
        <translation>Cavity</translation>
    </message>
    <message>
        <source>取样中</source>
        <translation>Sampling</translation>
    </message>
    <message>
        <source>停止中</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>%1号相机 %2 %3</source>
        <translation>Cam %1 %2 %3</translation>
    </message>
    <message>
        <source>NG，停机保持</source>
        <translation>NG, press held</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CameraWgt_DataWidget_Title_Normal</name>
    <message>
        <source>帧率 </source>
        <translation>FPS </translation>
    </message>
    <message>
        <source>NG数 </source>
        <translation>NG </translation>
    </message>
    <message>
        <source>总数 </source>
        <translation>Total </translation>
    </message>
</context>
<context>
    <name>CameraWgt_DataWidget_Title_SetROI</name>
    <message>
        <source>图片信息</source>
        <translation>Image info</translation>
    </message>
</context>
<context>
    <name>CammerWidget</name>
    <message>
        <source>斑点检测</source>
        <translation>Spot</translation>
    </message>
    <message>
        <source>忽略区域</source>
        <translation>Ignore area</translation>
    </message>
    <message>
        <source>目标定位</source>
        <translation>Target location</translation>
    </message>
    <message>
        <source>黑斑面积</source>
        <translation>Black spot area</translation>
    </message>
    <message>
        <source>白斑面积</source>
        <translation>White spot area</translation>
    </message>
    <message>
        <source>相似度</source>
        <translation>Similarity</translation>
    </message>
    <message>
        <source>白斑个数</source>
        <translation>White spot count</translation>
    </message>
    <message>
        <source>温度报警</source>
        <translation>Temperature alarm</translation>
    </message>
    <message>
        <source>角度矫正</source>
        <translation>Angle correction</translation>
    </message>
    <message>
        <source>缺陷检测</source>
        <translation>Defect</translation>
    </message>
    <message>
        <source>注意：温度检测算法最多有10个顶点！</source>
        <translation>Note: a temperature ROI has at most 10 corners!</translation>
    </message>
    <message>
        <source>区域太小，未添加，请画大一些！</source>
        <translation>The region is too small and was not added; please draw a larger one!</translation>
    </message>
    <message>
        <source>位置%1：ROI数量错误</source>
        <translation>Position %1: wrong ROI count</translation>
    </message>
    <message>
        <source>%1 已损坏</source>
        <translation>%1 is damaged</translation>
    </message>
    <message>
        <source>%1号相机 (%2)：</source>
        <translation>Camera %1 (%2):</translation>
    </message>
    <message>
        <source>%1号相机 位置%2：模板文件 %3 无法读取</source>
        <translation>Camera %1, position %2: template file %3 cannot be read</translation>
    </message>
    <message>
        <source>%1号相机 位置%2：模板文件 %3 缺失</source>
        <translation>Camera %1, position %2: template file %3 is missing</translation>
    </message>
    <message>
        <source>图像尺寸已变为 %1x%2（应为 %3x%4）</source>
        <translation>Frame size changed to %1x%2 (expected %3x%4)</translation>
    </message>
    <message>
        <source>%1号相机：%2，判为NG</source>
        <translation>Camera %1: %2, judged NG</translation>
    </message>
    <message>
        <source>值 %1（%2..%3）</source>
        <translation>value %1 (%2..%3)</translation>
    </message>
    <message>
        <source>值 %1（下限 %2）</source>
        <translation>value %1 (min %2)</translation>
    </message>
    <message>
        <source>值 %1（上限 %2）</source>
        <translation>value %1 (max %2)</translation>
    </message>
    <message>
        <source>值 %1</source>
        <translation>value %1</translation>
    </message>
    <message>
        <source>NG %1 %2：%3</source>
        <translation>NG %1 %2: %3</translation>
    </message>
    <message>
        <source>%1号相机 位置%2：忽略点文件 %3 无法读取，该位置判为NG，请重新设置忽略点</source>
        <translation>Camera %1 position %2: the ignored-points file %3 cannot be read; the position is judged NG until its ignored points are set again</translation>
    </message>
    <message>
        <source>%1: 未找到目标 %2（下限 %3）</source>
        <translation>%1: target not found %2 (min %3)</translation>
    </message>
    <message>
        <source>%1: 定位 %2（下限 %3）</source>
        <translation>%1: located %2 (min %3)</translation>
    </message>
</context>
<context>
    <name>CommunicateManager</name>
    <message>
        <source>发布配置文件 %1 中有类型错误的设置，相关功能未启动：%2</source>
        <translation>The publishing configuration %1 has settings of the wrong type; these functions were not started: %2</translation>
    </message>
    <message>
        <source>发布配置文件 %1 无法读取（不是有效的 JSON 对象），发布功能未启动，文件保持原样</source>
        <translation>The publishing configuration %1 cannot be read (it is no valid JSON object); publishing was not started and the file is kept as it is</translation>
    </message>
</context>
<context>
    <name>CycleEngine</name>
    <message>
        <source>NG报警保持中，不能停止检测：请先在示教面板上复检或放行</source>
        <translation>An NG is holding the press: detection cannot be stopped. Re-check or release the NG on the teaching panel first.</translation>
    </message>
    <message>
        <source>NG报警保持中，不能重新采样模板：请先在示教面板上复检或放行</source>
        <translation>An NG is holding the press: the templates cannot be sampled again. Re-check or release the NG on the teaching panel first.</translation>
    </message>
    <message>
        <source>NG报警保持中，不能进入示教：请先在示教面板上复检或放行</source>
        <translation>An NG is holding the press: teaching cannot be opened. Re-check or release the NG on the teaching panel first.</translation>
    </message>
    <message>
        <source>NG报警保持中，不能修改参数：请先在示教面板上复检或放行</source>
        <translation>An NG is holding the press: the settings cannot be opened. Re-check or release the NG on the teaching panel first.</translation>
    </message>
    <message>
        <source>%1 未能保存上次运行的计数，已从备份恢复最后保存的计数（总数 %2，NG %3）；其后尚未保存的周期（Modbus 未显示）不在其中</source>
        <translation>%1 missed the last run&apos;s counts: the counts last kept were restored from the spare copy (total %2, NG %3); cycles counted after them and not yet kept (never shown on Modbus) are not included</translation>
    </message>
</context>
<context>
    <name>DrawROIWidget</name>
    <message>
        <source>模板</source>
        <translation>Template</translation>
    </message>
    <message>
        <source>实时画面</source>
        <translation>Live image</translation>
    </message>
    <message>
        <source>最近NG图</source>
        <translation>Recent NG</translation>
    </message>
    <message>
        <source>OK图片记录</source>
        <translation>OK images</translation>
    </message>
    <message>
        <source>NG图片记录</source>
        <translation>NG images</translation>
    </message>
    <message>
        <source>成品检测</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>模腔检测</source>
        <translation>Cavity</translation>
    </message>
    <message>
        <source>左成品检测</source>
        <translation>Left product</translation>
    </message>
    <message>
        <source>左模腔检测</source>
        <translation>Left cavity</translation>
    </message>
    <message>
        <source>右成品检测</source>
        <translation>Right product</translation>
    </message>
    <message>
        <source>右模腔检测</source>
        <translation>Right cavity</translation>
    </message>
    <message>
        <source>完成设定</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>不检测此模</source>
        <translation>Don&apos;t detect</translation>
    </message>
    <message>
        <source>添加为模板</source>
        <translation>Add as template</translation>
    </message>
    <message>
        <source>实时↔模板</source>
        <translation>Live↔Template</translation>
    </message>
    <message>
        <source>画矩形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>画圆形</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>画多边形</source>
        <translation>Polygon</translation>
    </message>
    <message>
        <source>画手势区域</source>
        <translation>Free hand</translation>
    </message>
    <message>
        <source>复制当前区域</source>
        <translation>Copy ROI</translation>
    </message>
    <message>
        <source>删除选中区域</source>
        <translation>Delete ROI</translation>
    </message>
    <message>
        <source>删除全部区域</source>
        <translation>Delete all ROIs</translation>
    </message>
    <message>
        <source>上一张</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一张</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>删除当前模板</source>
        <translation>Delete template</translation>
    </message>
    <message>
        <source>重新检测</source>
        <translation>Re-detect</translation>
    </message>
    <message>
        <source>%1 号相机</source>
        <translation>Camera %1</translation>
    </message>
    <message>
        <source>全部相机</source>
        <translation>All cameras</translation>
    </message>
    <message>
        <source>此相机未启用</source>
        <translation>This camera is not enabled</translation>
    </message>
    <message>
        <source>模板数 %1 / %2   %3</source>
        <translation>Templates %1 / %2   %3</translation>
    </message>
    <message>
        <source>%1记录共0张图片</source>
        <translation>%1 records: no images</translation>
    </message>
    <message>
        <source>%1记录共%2张图片 当前为第%3张 %4</source>
        <translation>%1 records: image %3 of %2  %4</translation>
    </message>
    <message>
        <source>是否保存参数的修改？</source>
        <translation>Save the parameter changes?</translation>
    </message>
    <message>
        <source>角度矫正</source>
        <translation>Angle correction</translation>
    </message>
    <message>
        <source>缺陷检测</source>
        <translation>Defect</translation>
    </message>
    <message>
        <source>没有可添加为模板的图片</source>
        <translation>There is no picture to add as a template</translation>
    </message>
    <message>
        <source>黑斑面积，最大灰度为%1，报警面积为%2</source>
        <translation>Black spot area, maximum gray level %1, alarm area %2</translation>
    </message>
    <message>
        <source>白斑面积，最小灰度为%1，报警面积为%2</source>
        <translation>White spot area, minimum gray level %1, alarm area %2</translation>
    </message>
    <message>
        <source>相似度，最小分数为%1</source>
        <translation>Similarity, minimum score %1</translation>
    </message>
    <message>
        <source>白斑个数，过滤尺寸为%1，最小灰度为%2，报警个数为%3</source>
        <translation>White spot count, filter size %1, minimum gray level %2, alarm count %3</translation>
    </message>
    <message>
        <source>，最小分数从%1改为%2</source>
        <translation>, minimum score changed from %1 to %2</translation>
    </message>
    <message>
        <source>，过滤尺寸从%1改为%2</source>
        <translation>, filter size changed from %1 to %2</translation>
    </message>
    <message>
        <source>，报警个数从%1改为%2</source>
        <translation>, alarm count changed from %1 to %2</translation>
    </message>
    <message>
        <source>，输出从%1改为%2</source>
        <translation>, output changed from %1 to %2</translation>
    </message>
    <message>
        <source>%1号相机：目标定位和角度矫正已按修改的区域重新训练（检测位置 %2）</source>
        <translation>Camera %1: target location and angle correction retrained on the changed areas (detection positions %2)</translation>
    </message>
    <message>
        <source>，从%1改为%2</source>
        <translation>, from %1 to %2</translation>
    </message>
</context>
<context>
    <name>FileDialogs</name>
    <message>
        <source>位置：</source>
        <translation>Look in:</translation>
    </message>
    <message>
        <source>文件夹：</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>文件名：</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ImagePickForm_Source</name>
    <message>
        <source>成品检测</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>模腔检测</source>
        <translation>Cavity</translation>
    </message>
    <message>
        <source>左成品检测</source>
        <translation>Left product</translation>
    </message>
    <message>
        <source>左模腔检测</source>
        <translation>Left cavity</translation>
    </message>
    <message>
        <source>右成品检测</source>
        <translation>Right product</translation>
    </message>
    <message>
        <source>右模腔检测</source>
        <translation>Right cavity</translation>
    </message>
    <message>
        <source>·图片类型</source>
        <translation>·Image type</translation>
    </message>
    <message>
        <source>模板</source>
        <translation>Template</translation>
    </message>
    <message>
        <source>实时画面</source>
        <translation>Live image</translation>
    </message>
    <message>
        <source>最近NG</source>
        <translation>Recent NG</translation>
    </message>
    <message>
        <source>OK记录</source>
        <translation>OK records</translation>
    </message>
    <message>
        <source>NG记录</source>
        <translation>NG records</translation>
    </message>
    <message>
        <source>%1号相机</source>
        <translation>Camera %1</translation>
    </message>
    <message>
        <source>全部相机</source>
        <translation>All cameras</translation>
    </message>
    <message>
        <source>·相机</source>
        <translation>·Camera</translation>
    </message>
    <message>
        <source>·检测类型</source>
        <translation>·Detection</translation>
    </message>
</context>
<context>
    <name>InputOutputParamWidget</name>
    <message>
        <source>检测信号分离</source>
        <translation>Separate detection signals</translation>
    </message>
    <message>
        <source>温度检测报警不停机</source>
        <translation>Temperature alarm without stop</translation>
    </message>
    <message>
        <source>报警时长</source>
        <translation>Alarm time</translation>
    </message>
    <message>
        <source>  标准</source>
        <translation>  Standard</translation>
    </message>
    <message>
        <source> 双色机</source>
        <translation> Two-color</translation>
    </message>
    <message>
        <source> 转盘机</source>
        <translation> Turntable</translation>
    </message>
    <message>
        <source>系统功能</source>
        <translation>Machine</translation>
    </message>
    <message>
        <source>通讯端口</source>
        <translation>IO port</translation>
    </message>
    <message>
        <source>参数开关</source>
        <translation>Switches</translation>
    </message>
    <message>
        <source>参数调整</source>
        <translation>Adjustment</translation>
    </message>
    <message>
        <source>备用IO与初始状态</source>
        <translation>Spare IO and idle levels</translation>
    </message>
</context>
<context>
    <name>InstanceGuard</name>
    <message>
        <source>本文件夹已有监视程序在运行，本次启动已取消。</source>
        <translation>A monitor already runs in this folder; this copy does not start.</translation>
    </message>
    <message>
        <source>IO板串口已被另一个监视程序使用，本次启动已取消。</source>
        <translation>The IO board&apos;s serial line is in use by another monitor; this copy does not start.</translation>
    </message>
</context>
<context>
    <name>LogManager</name>
    <message>
        <source>日志文件夹 %1 无法写入（%2），日志文件已关闭</source>
        <translation>The log folder %1 cannot be written (%2): logging to files is off</translation>
    </message>
</context>
<context>
    <name>MoJuWizard</name>
    <message>
        <source>数据还未加载完成..</source>
        <translation>The data is still loading..</translation>
    </message>
    <message>
        <source>生产统计未启用
请前往高级参数设置</source>
        <translation>Production statistics are off.
Switch them on in the advanced settings.</translation>
    </message>
    <message>
        <source>温度波形图未启用
请前往高级参数设置</source>
        <translation>The temperature chart is off.
Switch it on in the advanced settings.</translation>
    </message>
</context>
<context>
    <name>MultipleBtnGroup</name>
    <message>
        <source>相机%1</source>
        <translation>Cam %1</translation>
    </message>
    <message>
        <source>所有相机</source>
        <translation>All</translation>
    </message>
</context>
<context>
    <name>NetworkParamWidget</name>
    <message>
        <source>未启动</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>启动失败</source>
        <translation>Start failed</translation>
    </message>
    <message>
        <source>设备离线</source>
        <translation>Device offline</translation>
    </message>
    <message>
        <source>连接成功</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>, 已经绑定</source>
        <translation>, bound</translation>
    </message>
    <message>
        <source>, 未绑定</source>
        <translation>, not bound</translation>
    </message>
    <message>
        <source>IOT服务</source>
        <translation>IoT service</translation>
    </message>
    <message>
        <source>启用IOT服务</source>
        <translation>Enable the IoT service</translation>
    </message>
    <message>
        <source>不上传图片</source>
        <translation>No pictures</translation>
    </message>
    <message>
        <source>上传NG图</source>
        <translation>Upload NG pictures</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>设备名称</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>开启IOT模块</source>
        <translation>IoT module</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>连接状态</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>设备二维码</source>
        <translation>Device QR code</translation>
    </message>
    <message>
        <source>API服务</source>
        <translation>API service</translation>
    </message>
</context>
<context>
    <name>NumberKeyPad</name>
    <message>
        <source>退格</source>
        <translation>BS</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>OperationLog</name>
    <message>
        <source>操作记录文件 %1 已损坏，已另存为 %2，已新建记录文件</source>
        <translation>The operation log %1 is damaged; it was kept as %2 and a new log was started</translation>
    </message>
    <message>
        <source>操作记录文件 %1 为空（0 字节），已新建记录文件</source>
        <translation>The operation log %1 was empty (0 bytes); a new log was started in its place</translation>
    </message>
</context>
<context>
    <name>ParamGroupActions</name>
    <message>
        <source>参数组名称只能包含字母、数字、“_”、“-”和“.”，且不能以“.”开头！</source>
        <translation>A group name may hold only letters, digits, &quot;_&quot;, &quot;-&quot; and &quot;.&quot;, and may not begin with &quot;.&quot;!</translation>
    </message>
    <message>
        <source>默认参数组不能覆盖或删除！</source>
        <translation>The default parameter group cannot be overwritten or deleted!</translation>
    </message>
    <message>
        <source>参数组备份失败！</source>
        <translation>The parameter group backup failed!</translation>
    </message>
    <message>
        <source>参数组无法还原，参数未改变！</source>
        <translation>The parameter group cannot be restored; the parameters are unchanged!</translation>
    </message>
    <message>
        <source>参数组删除失败！</source>
        <translation>The parameter group could not be deleted!</translation>
    </message>
</context>
<context>
    <name>ParameterManager</name>
    <message>
        <source>参数文件中的参数行已损坏，使用出厂值：%1</source>
        <translation>Damaged parameter rows; factory values are used: %1</translation>
    </message>
    <message>
        <source>参数超出设置范围，已按范围使用：%1</source>
        <translation>Parameters outside their settings range are held to it: %1</translation>
    </message>
    <message>
        <source>参数文件 %1 缺少参数行，按默认值运行，保存设置后写入：%2</source>
        <translation>The parameter file %1 lacks parameter rows; they run with their defaults and are written when the settings are saved: %2</translation>
    </message>
    <message>
        <source>相机序列号文件 %1 为空（0 字节），已新建序列号文件；相机顺序取自 %2</source>
        <translation>The camera serial file %1 was empty (0 bytes); a new one was started; the camera order is taken from %2</translation>
    </message>
    <message>
        <source>相机序列号文件 %1 已损坏，已另存为 %2，已新建序列号文件；相机顺序取自 %3</source>
        <translation>The camera serial file %1 is damaged; it was kept as %2 and a new one was started; the camera order is taken from %3</translation>
    </message>
</context>
<context>
    <name>ProductionCounters</name>
    <message>
        <source>计数文件 %1 已损坏，已另存为 %2，计数从0开始</source>
        <translation>The count file %1 is damaged; it was kept as %2 and counting starts again from 0</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>时间检索不能为空</source>
        <translation>Please choose a time range first</translation>
    </message>
    <message>
        <source>请先选择导出路径</source>
        <translation>Please choose an export folder first</translation>
    </message>
    <message>
        <source>确定是否导出</source>
        <translation>Export the data?</translation>
    </message>
    <message>
        <source>上一个导出任务未完成</source>
        <translation>The previous export has not finished yet</translation>
    </message>
    <message>
        <source>选择导出文件夹</source>
        <translation>Choose the export folder</translation>
    </message>
    <message>
        <source>数据导出完成
文件：%1</source>
        <translation>Export finished
File: %1</translation>
    </message>
    <message>
        <source>数据导出完成，共 %1 行
文件：%2</source>
        <translation>Export finished: %1 rows
File: %2</translation>
    </message>
</context>
<context>
    <name>ResultFiles</name>
    <message>
        <source>结果统计文件 %1 已损坏，已另存为 %2，已新建结果文件</source>
        <translation>The result file %1 is damaged; it was kept as %2 and a new result file was started</translation>
    </message>
    <message>
        <source>结果统计文件 %1 为空（0 字节），已新建结果文件</source>
        <translation>The result file %1 was empty (0 bytes); a new result file was started in its place</translation>
    </message>
</context>
<context>
    <name>StatisticsWidget</name>
    <message>
        <source>生产统计</source>
        <translation>Production statistics</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>相机号</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>检测号</source>
        <translation>Detect</translation>
    </message>
    <message>
        <source>区域号</source>
        <translation>ROI</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>数据加载中</source>
        <translation>Loading data...</translation>
    </message>
    <message>
        <source>数据导出失败</source>
        <translation>Export failed</translation>
    </message>
</context>
<context>
    <name>StorageFaults</name>
    <message>
        <source>磁盘已满</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>磁盘已变为只读</source>
        <translation>the disk has become read-only</translation>
    </message>
    <message>
        <source>磁盘无响应</source>
        <translation>the disk does not answer</translation>
    </message>
    <message>
        <source>写入错误</source>
        <translation>write error</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2。未写入的数据保存在内存中，磁盘恢复后按顺序写入。</source>
        <translation>Cannot write the file %1: %2. What was not written is kept in memory and written, in order, when the disk takes it again.</translation>
    </message>
    <message>
        <source>文件 %1 已恢复写入，保存在内存中的数据已写入。</source>
        <translation>The file %1 is written again; what was kept in memory has been written.</translation>
    </message>
</context>
<context>
    <name>SystemParamDialog</name>
    <message>
        <source>参数设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>系统参数</source>
        <translation>System</translation>
    </message>
    <message>
        <source>相机参数</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>输入输出</source>
        <translation>Input/output</translation>
    </message>
    <message>
        <source>网络设置</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>高级参数</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>操作记录</source>
        <translation>Records</translation>
    </message>
</context>
<context>
    <name>SystemParamWidget</name>
    <message>
        <source>确定要清零计数吗？</source>
        <translation>Reset the counters to zero?</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>成品延時</source>
        <translation>Product delay</translation>
    </message>
    <message>
        <source>模腔延时</source>
        <translation>Cavity delay</translation>
    </message>
    <message>
        <source>一次延时</source>
        <translation>1st delay</translation>
    </message>
    <message>
        <source>二次延时</source>
        <translation>2nd delay</translation>
    </message>
    <message>
        <source>模腔重检</source>
        <translation>Cavity</translation>
    </message>
    <message>
        <source>过滤尺寸</source>
        <translation>Filter size</translation>
    </message>
    <message>
        <source>报警面积</source>
        <translation>Alarm area</translation>
    </message>
    <message>
        <source>延时参数</source>
        <translation>Detection delays</translation>
    </message>
    <message>
        <source>NG时自动重检次数</source>
        <translation>Automatic re-checks on NG</translation>
    </message>
    <message>
        <source>功能设置</source>
        <translation>Functions</translation>
    </message>
    <message>
        <source>启用成品检测</source>
        <translation>Enable product detection</translation>
    </message>
    <message>
        <source>半自动</source>
        <translation>Semi-automatic</translation>
    </message>
    <message>
        <source>运动矫正</source>
        <translation>Motion correction</translation>
    </message>
    <message>
        <source>模腔参数同步成品参数</source>
        <translation>Cavity takes the product parameters</translation>
    </message>
    <message>
        <source>启用密码保护</source>
        <translation>Password protection</translation>
    </message>
    <message>
        <source>模板自动更新</source>
        <translation>Automatic template update</translation>
    </message>
    <message>
        <source>清零</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>计数清零</source>
        <translation>Counters</translation>
    </message>
    <message>
        <source>系统语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>关闭电源</source>
        <translation>Power off</translation>
    </message>
    <message>
        <source>电源管理</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>参数开关</source>
        <translation>Switches</translation>
    </message>
    <message>
        <source>参数管理</source>
        <translation>Management</translation>
    </message>
</context>
<context>
    <name>TabParamWidget</name>
    <message>
        <source>· </source>
        <translation>· </translation>
    </message>
</context>
<context>
    <name>TemperatureChartWidget</name>
    <message>
        <source>温度波形图</source>
        <translation>Temperature chart</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>定时记录</source>
        <translation>Record every</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>min</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>相机号</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>检测号</source>
        <translation>Detect</translation>
    </message>
    <message>
        <source>区域号</source>
        <translation>ROI</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>数据加载中</source>
        <translation>Loading data...</translation>
    </message>
    <message>
        <source>实时</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>数据导出失败</source>
        <translation>Export failed</translation>
    </message>
</context>
<context>
    <name>UsbActions</name>
    <message>
        <source>正在导出数据，请稍候...</source>
        <translation>Exporting the data, please wait...</translation>
    </message>
    <message>
        <source>导出失败！</source>
        <translation>Export failed!</translation>
    </message>
    <message>
        <source>正在复制更新包，请稍候...</source>
        <translation>Copying the update package, please wait...</translation>
    </message>
    <message>
        <source>不是更新包（.tar.gz、.tar.xz 或 .rar）！</source>
        <translation>Not an update package (.tar.gz, .tar.xz or .rar)!</translation>
    </message>
    <message>
        <source>更新包复制失败！</source>
        <translation>The update package could not be copied!</translation>
    </message>
    <message>
        <source>找不到出厂设置包！</source>
        <translation>The factory settings package is missing!</translation>
    </message>
    <message>
        <source>已替换等待安装的更新包，重启后恢复出厂设置</source>
        <translation>The waiting update package was replaced; the factory settings come back at the next start</translation>
    </message>
    <message>
        <source>选择投影数据文件目录</source>
        <translation>Choose the update package</translation>
    </message>
    <message>
        <source>数据在U盘的文件夹：%1</source>
        <translation>On the USB disk in the folder %1</translation>
    </message>
    <message>
        <source>有 %1 个文件在导出时已被程序删除，未导出（见日志）</source>
        <translation>%1 files were removed by the program during the export and were not exported (see the log)</translation>
    </message>
    <message>
        <source>更新包已复制为 %1，重启后自动更新</source>
        <translation>The update package was copied as %1 and is installed at the next start</translation>
    </message>
</context>
<context>
    <name>VersionDownloadDialog</name>
    <message>
        <source>版本库</source>
        <translation>Version library</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>上一页</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>是否开始下载该版本?</source>
        <translation>Download this version?</translation>
    </message>
    <message>
        <source>下载中...</source>
        <translation>Downloading...</translation>
    </message>
    <message>
        <source>下载成功
重启后自动更新</source>
        <translation>Downloaded.
The update is installed at the next start.</translation>
    </message>
    <message>
        <source>下载失败</source>
        <translation>Download failed</translation>
    </message>
    <message>
        <source>网络异常无法访问</source>
        <translation>The network cannot be reached</translation>
    </message>
    <message>
        <source>已保存为 %1</source>
        <translation>Saved as %1</translation>
    </message>
</context>
<context>
    <name>Warnbox</name>
    <message>
        <source>警告提示</source>
        <translation>Warning</translation>
    </message>
</context>
<context>
    <name>WidgetChangeCamera</name>
    <message>
        <source>相机排序</source>
        <translation>Camera order</translation>
    </message>
</context>
<context>
    <name>cancelbtn</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>inputbox</name>
    <message>
        <source>请输入密码</source>
        <translation>Please enter the password</translation>
    </message>
    <message>
        <source>输入框</source>
        <translation>Login</translation>
    </message>
</context>
<context>
    <name>mCustomPlot</name>
    <message>
        <source>温度°C</source>
        <translation>Temperature °C</translation>
    </message>
    <message>
        <source>实时</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>区域移动</source>
        <translation>Pan</translation>
    </message>
    <message>
        <source>显示标签</source>
        <translation>Labels on</translation>
    </message>
    <message>
        <source>成品检测</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>模腔检测</source>
        <translation>Cavity</translation>
    </message>
    <message>
        <source>相机:%1_%2_区域:%3</source>
        <translation>Camera:%1_%2_ROI:%3</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>区域放大</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>隐藏标签</source>
        <translation>Labels off</translation>
    </message>
    <message>
        <source>日期:%1
温度:%2</source>
        <translation>Date:%1
Temperature:%2</translation>
    </message>
    <message>
        <source>该时间范围内没有温度数据</source>
        <translation>No temperature data for this time range</translation>
    </message>
</context>
<context>
    <name>okbtn</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>tipbox</name>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
</context>
</TS>
